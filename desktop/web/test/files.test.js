import { test, describe } from "node:test";
import assert from "node:assert/strict";
import { readdirSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

import { parseTags, readWebFile } from "./helpers.js";

// The window's policy without frame-ancestors: a meta element cannot carry that directive (the web view reports it
// as an error on the console and ignores it), so the window sends it in its response header alone.
const CSP = "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data:; font-src 'self' data:; object-src 'none'; base-uri 'self'; connect-src 'self'";

describe("the entry document", () => {
  const html = readWebFile("index.html");
  const tags = parseTags(html);
  const find = (name, predicate = () => true) => tags.filter((t) => t.name === name && predicate(t.attrs));

  test("carries the window's security policy, the charset, the viewport and the language", () => {
    assert.deepEqual(find("meta", (a) => a["http-equiv"]).map((t) => t.attrs), [{ "http-equiv": "Content-Security-Policy", content: CSP }]);
    assert.equal(find("meta", (a) => a.charset)[0].attrs.charset, "UTF-8");
    assert.equal(find("meta", (a) => a.name === "viewport")[0].attrs.content, "width=device-width, initial-scale=1.0");
    assert.equal(find("html")[0].attrs.lang, "en");
    assert.match(html, /<title>Tarnwick<\/title>/);
  });

  test("loads the one module script and the style sheet, and holds one empty app element", () => {
    assert.deepEqual(find("script").map((t) => t.attrs), [{ type: "module", src: "main.js" }]);
    assert.deepEqual(find("link").map((t) => t.attrs), [{ rel: "stylesheet", href: "style.css" }]);
    assert.match(html, /<body>\s*<div id="app"><\/div>\s*<\/body>/);
  });
});

describe("the modules", () => {
  const web = join(dirname(fileURLToPath(import.meta.url)), "..");
  const modules = readdirSync(web).filter((f) => f.endsWith(".js"));

  // Everything but the entry takes the window and the manifest as parameters, so it runs under node.
  test("only main.js reads the manifest or touches the real window", async () => {
    for (const name of modules.filter((m) => m !== "main.js")) {
      const source = readWebFile(name);
      assert.doesNotMatch(source, /manifest\.js|\bwindow\.\w|\bdocument\.\w/, name);
      await import(join(web, name));
    }
    assert.match(readWebFile("main.js"), /from "\.\/manifest\.js"/);
  });

  test("every import is a relative module of the page", () => {
    for (const name of modules) {
      for (const [, target] of readWebFile(name).matchAll(/from "([^"]+)"/g)) {
        assert.match(target, /^\.\/[a-z]+\.js$/, `${name} imports ${target}`);
      }
    }
  });
});

describe("the style sheet", () => {
  const css = readWebFile("style.css");
  const root = Object.fromEntries([...css.match(/:root\s*\{([^}]*)\}/)[1].matchAll(/(--[\w-]+):\s*([^;]+);/g)].map((m) => [m[1], m[2].trim()]));

  test("defines the custom properties", () => {
    assert.deepEqual(root, {
      "--ink": "#172033",
      "--paper": "#f7f3ea",
      "--card": "#fffaf0",
      "--gold": "#c99941",
      "--tint": "#c99941",
      "--gold-soft": "#e8d3a3",
      "--ink-70": "rgba(23, 32, 51, .7)",
      "--ink-45": "rgba(23, 32, 51, .45)",
      "--line": "rgba(23, 32, 51, .12)",
      "--ok": "#2f7a4d",
      "--warn": "#b06a1a",
      "--fail": "#a33a2f",
      "--radius": "14px",
      "--shadow": "0 1px 2px rgba(23, 32, 51, .06), 0 8px 24px rgba(23, 32, 51, .08)",
      "--font": '-apple-system, BlinkMacSystemFont, "Segoe UI", Roboto, Helvetica, Arial, sans-serif',
    });
  });

  const rule = (selector) => {
    const match = css.match(new RegExp(`(?:^|\\n|,\\s*)${selector.replace(/[.*+?^${}()|[\]\\]/g, "\\$&")}\\s*(?:,[^{]*)?\\{([^}]*)\\}`));
    assert.ok(match, `a rule for ${selector}`);
    return match[1];
  };

  // The brand colour reaches the page only through --tint, so these must use it.
  const tinted = [
    [".step-label", /color: var\(--tint\)/],
    [".dropzone.drag-over", /solid var\(--tint\)/],
    [".btn:focus-visible", /outline: 2px solid var\(--tint\)/],
  ];
  for (const [selector, pattern] of tinted) {
    test(`${selector} takes the brand colour`, () => assert.match(rule(selector), pattern));
  }

  test("a long chosen path breaks anywhere", () => assert.match(rule(".dropzone .chosen"), /overflow-wrap: anywhere/));
  test("a tally that is not a number takes the small style", () => assert.match(rule(".tally .n.unknown"), /font-size: 0\.95rem; font-weight: 600/));
});
