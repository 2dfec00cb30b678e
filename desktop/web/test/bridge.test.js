import { test, describe } from "node:test";
import assert from "node:assert/strict";

import { makeBridge, makeCommands } from "../bridge.js";
import { fakeWindow, manifest } from "./helpers.js";

describe("the bridge wrapper", () => {
  const answers = [
    { name: "a success answers its value", raw: '{"ok":true,"value":{"a":[1,2]}}', value: { a: [1, 2] } },
    { name: "a success with null", raw: '{"ok":true,"value":null}', value: null },
    { name: "a refusal rejects with its plain text", raw: '{"ok":false,"error":"That folder no longer exists."}', refusal: "That folder no longer exists." },
    { name: "an answer that is not JSON", raw: "<html>", refusal: "The window gave an answer the page could not read." },
    { name: "a refusal without text", raw: '{"ok":false}', refusal: "The window gave an answer the page could not read." },
  ];
  for (const { name, raw, value, refusal } of answers) {
    test(name, async () => {
      const sent = [];
      const call = makeBridge(async (message) => { sent.push(message); return raw; });
      const outcome = call("reveal_in_folder", { path: "/out" });
      if (refusal === undefined) assert.deepEqual(await outcome, value);
      else await assert.rejects(outcome, (reason) => reason === refusal);
      assert.deepEqual(sent, [{ cmd: "reveal_in_folder", args: { path: "/out" } }]);
    });
  }

  test("a message handler that throws rejects with the error's message as text", async () => {
    const call = makeBridge(() => Promise.reject(new Error("handler gone")));
    await assert.rejects(call("x", {}), (reason) => reason === "handler gone");
  });
});

describe("the window commands", () => {
  test("the file dialog: one file, filtered by the accepted extensions", async () => {
    const win = fakeWindow({ open_dialog: () => "/home/ann/flyer.pub" });
    const commands = makeCommands(makeBridge(win.post), manifest);
    assert.equal(await commands.chooseInputFile(), "/home/ann/flyer.pub");
    assert.deepEqual(win.calls, [{ cmd: "open_dialog", args: { directory: false, multiple: false, filters: [{ name: "Supported files", extensions: ["pub"] }] } }]);
  });

  test("a folder input mode opens a folder dialog without filters; a cancelled dialog gives nothing", async () => {
    const win = fakeWindow({ open_dialog: () => null });
    const commands = makeCommands(makeBridge(win.post), { ...manifest, inputMode: "folder" });
    assert.equal(await commands.chooseInputFile(), null);
    assert.equal(await commands.chooseExportFolder(), null);
    assert.deepEqual(win.calls.map((c) => c.args), [
      { directory: true, multiple: false, filters: [] },
      { directory: true, multiple: false, filters: [] },
    ]);
  });

  test("thumbnails: no call for no paths, an empty list when refused", async () => {
    const win = fakeWindow({ make_thumbnails: () => { throw "Could not resolve the app folder: no home"; } });
    const commands = makeCommands(makeBridge(win.post), manifest);
    assert.deepEqual(await commands.fetchThumbnails([], 240), []);
    assert.deepEqual(win.calls, []);
    assert.deepEqual(await commands.fetchThumbnails(["/s/a.png"], 240), []);
    assert.deepEqual(win.calls, [{ cmd: "make_thumbnails", args: { paths: ["/s/a.png"], maxEdge: 240 } }]);
  });

  test("a refused discard is ignored", async () => {
    const win = fakeWindow({});
    const commands = makeCommands(makeBridge(win.post), manifest);
    assert.equal(await commands.discardStaging(), undefined);
    assert.deepEqual(win.calls, [{ cmd: "discard_preview_staging", args: {} }]);
  });

  test("a run passes its three arguments and its refusal on", async () => {
    const win = fakeWindow({ run_tarnwick: () => { throw "The chosen item no longer exists: /in/x.pub"; } });
    const commands = makeCommands(makeBridge(win.post), manifest);
    await assert.rejects(commands.runTool("/in/x.pub", null, "preview"), (r) => r === "The chosen item no longer exists: /in/x.pub");
    assert.deepEqual(win.calls[0].args, { inputPath: "/in/x.pub", exportDir: null, phase: "preview" });
  });
});
