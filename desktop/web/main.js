// The page's entry: the only module that reads the compiled-in manifest and touches the real window.

import { makeBridge, makeCommands } from "./bridge.js";
import { createPage } from "./flows.js";
import { manifest } from "./manifest.js";

const post = (message) => {
  const handler = window.webkit?.messageHandlers?.tw;
  if (!handler) return Promise.reject("This page runs only inside the Tarnwick window.");
  return handler.postMessage(message);
};

document.title = `${manifest.productName} — free preview`;
if (manifest.brand?.tint) document.documentElement.style.setProperty("--tint", manifest.brand.tint);

const page = createPage({
  app: document.getElementById("app"),
  commands: makeCommands(makeBridge(post), manifest),
  manifest,
  now: () => performance.now(),
});
page.render();
page.installWindowBindings(window);
