import { test, describe } from "node:test";
import assert from "node:assert/strict";

import { makeBridge, makeCommands } from "../bridge.js";
import { createPage, proofCandidates } from "../flows.js";
import { FakeApp, deferred, fakeWindow, manifest, readResult, recordingLogger, settle } from "./helpers.js";

const NOTHING_CAME = "Nothing came through with that drop. Tarnwick reads .pub files — try dragging one over again.";

function thumbsFor({ paths, maxEdge }) {
  return paths.map((p, i) => ({ sourcePath: p, name: p.split("/").pop(), dataUrl: `data:image/jpeg;base64,QQ${i}`, width: maxEdge, height: 100 }));
}

// A preview answer whose report lists the given output paths.
function resultListing(paths) {
  const result = readResult("recovered");
  const report = JSON.parse(result.reportJson);
  report.files[0].export_paths = paths;
  return { ...result, reportJson: JSON.stringify(report) };
}

function openPage(answers = {}, config = manifest) {
  const app = new FakeApp();
  const win = fakeWindow(answers);
  const logger = recordingLogger();
  let clock = 0;
  const page = createPage({ app, commands: makeCommands(makeBridge(win.post), config), manifest: config, logger, now: () => (clock += 7) });
  page.render();
  const target = new EventTarget();
  page.installWindowBindings(target);
  // What the window dispatches: a "tarnwick-drag" event whose detail is {kind, paths}.
  const drag = (kind, paths = []) => target.dispatchEvent(Object.assign(new Event("tarnwick-drag"), { detail: { kind, paths } }));
  const click = (id, index = 0) => app.querySelectorAll(`#${id}`)[index].fire("click");
  return { app, win, page, logger, target, drag, click, state: page.state };
}

// A page that has chosen the sample and shown its preview.
// export_run answers the export's run_tarnwick.
async function previewedPage({ export_run = () => readResult("recovered"), ...answers } = {}) {
  const page = openPage({
    run_tarnwick: (args) => (args.phase === "preview" ? readResult("recovered") : export_run(args)),
    make_thumbnails: thumbsFor,
    discard_preview_staging: () => null,
    ...answers,
  });
  page.drag("drop", ["/in/sample.pub"]);
  await page.click("scan-btn");
  assert.equal(page.app.phase, "preview");
  page.win.calls.length = 0;
  return page;
}

describe("choosing a file with the dialog", () => {
  test("a click opens the dialog; the chosen path replaces the input and clears the drop message", async () => {
    const page = openPage({ open_dialog: () => "/home/ann/flyer.pub" });
    page.drag("drop", ["/in/letter.docx"]);
    assert.equal(page.state.dropMessage.tone, "warn");
    await page.app.querySelector("#dropzone").fire("click");
    assert.deepEqual(page.win.commands(), ["open_dialog"]);
    assert.equal(page.state.inputPath, "/home/ann/flyer.pub");
    assert.equal(page.state.phase, "chosen");
    assert.equal(page.state.dropMessage, null);
    assert.ok(page.app.text.includes("/home/ann/flyer.pub"));
  });

  test("a cancelled dialog changes nothing", async () => {
    const page = openPage({ open_dialog: () => null });
    const renders = page.app.renders;
    await page.app.querySelector("#dropzone").fire("click");
    assert.equal(page.app.renders, renders);
    assert.equal(page.state.phase, "idle");
  });

  const keys = [["Enter", true], [" ", true], ["a", false], ["Tab", false]];
  for (const [key, opens] of keys) {
    test(`the key ${JSON.stringify(key)} ${opens ? "opens" : "does not open"} the dialog`, async () => {
      const page = openPage({ open_dialog: () => null });
      const event = await page.app.querySelector("#dropzone").fire("keydown", { key });
      assert.deepEqual(page.win.commands(), opens ? ["open_dialog"] : []);
      assert.equal(event.defaultPrevented, opens);
    });
  }

  test("a failing dialog leaves the screen as it was", async () => {
    const page = openPage({ open_dialog: () => { throw "no display"; } });
    await page.app.querySelector("#dropzone").fire("click");
    assert.equal(page.state.phase, "idle");
    assert.equal(page.logger.lines.error.length, 1);
  });
});

describe("choosing a file by dropping it", () => {
  test("the window's drag events mark the zone, and a drop of a .txt and a .pub chooses the .pub with a note", () => {
    const page = openPage();
    page.drag("enter");
    assert.equal(page.app.querySelector("#dropzone").classList.contains("drag-over"), true);
    page.drag("leave");
    assert.equal(page.app.querySelector("#dropzone").classList.contains("drag-over"), false);
    page.drag("over");
    page.drag("drop", ["/in/notes.txt", "/in/flyer.pub"]);
    assert.equal(page.state.inputPath, "/in/flyer.pub");
    assert.equal(page.state.phase, "chosen");
    assert.deepEqual(page.state.dropMessage, { tone: "info", text: "You dropped 2 files — this one is the .pub one, so that's the one being used: “flyer.pub”." });
    const zone = page.app.querySelector("#dropzone");
    assert.equal(zone.classList.contains("drag-over"), false);
    assert.equal(page.app.focused, zone);
  });

  const rejections = [
    { name: "a .docx", paths: ["/in/letter.docx"], message: "“letter.docx” is a .docx file. Tarnwick reads .pub files — drop one of those and it'll open straight away." },
    { name: "text or a link (no paths)", paths: [], message: NOTHING_CAME },
    { name: "a malformed path list", paths: "not a list", message: NOTHING_CAME },
  ];
  for (const { name, paths, message } of rejections) {
    test(`a drop of ${name} warns and keeps the input`, () => {
      const page = openPage();
      page.drag("drop", ["/in/first.pub"]);
      page.drag("drop", paths);
      assert.deepEqual(page.state.dropMessage, { tone: "warn", text: message });
      assert.equal(page.state.inputPath, "/in/first.pub");
      assert.equal(page.state.phase, "chosen");
      assert.ok(page.app.text.includes(message));
    });
  }

  // The web view's own drop brings file names without folders; a bare name would be resolved against the
  // program's working folder, so it must not become the input.
  test("a drop on the page itself chooses nothing, even when it names a .pub file", async () => {
    const page = openPage();
    const zone = page.app.querySelector("#dropzone");
    const event = await zone.fire("drop", { dataTransfer: { files: [{ name: "flyer.pub" }], dropEffect: "none" } });
    assert.equal(event.defaultPrevented && event.propagationStopped, true);
    assert.equal(page.state.inputPath, null);
    assert.equal(page.state.phase, "idle");
    assert.deepEqual(page.state.dropMessage, { tone: "warn", text: NOTHING_CAME });
    assert.deepEqual(page.win.calls, []);
  });

  test("the zone's own drag events keep it marked until the last leave", async () => {
    const page = openPage();
    const zone = page.app.querySelector("#dropzone");
    await zone.fire("dragenter");
    await zone.fire("dragenter");
    const over = await zone.fire("dragover", { dataTransfer: { dropEffect: "none" } });
    assert.equal(over.dataTransfer.dropEffect, "copy");
    assert.equal(over.defaultPrevented, true);
    await zone.fire("dragleave");
    assert.equal(zone.classList.contains("drag-over"), true);
    await zone.fire("dragleave");
    await zone.fire("dragleave");
    assert.equal(zone.classList.contains("drag-over"), false);
    assert.equal(zone.hasAttribute("aria-dropeffect"), false);
    await zone.fire("dragenter");
    assert.equal(zone.classList.contains("drag-over"), true, "the count went back to 0, not below");
  });

  test("drops beside the zone are neither opened nor shown by the web view", () => {
    const page = openPage();
    for (const type of ["dragover", "drop"]) {
      const event = new Event(type, { cancelable: true });
      event.dataTransfer = { dropEffect: "copy" };
      page.target.dispatchEvent(event);
      assert.equal(event.defaultPrevented, true);
      assert.equal(event.dataTransfer.dropEffect, "none");
    }
  });

  test("the window's drops are ignored while the chooser is not on screen", async () => {
    const page = await previewedPage();
    page.drag("drop", ["/in/other.pub"]);
    page.drag("drop", []);
    assert.equal(page.state.inputPath, "/in/sample.pub");
    assert.equal(page.state.dropMessage, null);
    assert.equal(page.app.phase, "preview");
  });

  test("a window without drag events: a warning and the page goes on", () => {
    const app = new FakeApp();
    const logger = recordingLogger();
    const page = createPage({ app, commands: makeCommands(makeBridge(fakeWindow().post), manifest), manifest, logger });
    page.render();
    page.installWindowBindings({ addEventListener(type) { if (type === "tarnwick-drag") throw new Error("no events"); } });
    assert.equal(logger.lines.warn.length, 1);
    assert.equal(app.phase, "idle");
  });
});

describe("the preview", () => {
  test("runs, asks for the thumbnails, discards the staging folder, then shows the preview", async () => {
    const page = openPage({ run_tarnwick: () => readResult("recovered"), make_thumbnails: thumbsFor, discard_preview_staging: () => null });
    page.drag("drop", ["/in/sample.pub"]);
    await page.click("scan-btn");
    assert.deepEqual(page.win.calls, [
      { cmd: "run_tarnwick", args: { inputPath: "/in/sample.pub", exportDir: null, phase: "preview" } },
      { cmd: "make_thumbnails", args: { paths: ["staging/exports/sample-img01.png", "staging/exports/sample-img02.jpg"], maxEdge: 240 } },
      { cmd: "discard_preview_staging", args: {} },
    ]);
    assert.equal(page.app.phase, "preview");
    assert.equal(page.state.proof.thumbs.length, 2);
    assert.ok(page.app.text.includes("Your pictures — here they are"));
    assert.deepEqual(page.logger.lines.log, ["[preview] visual proof: 2/2 thumbnails in 7ms"]);
  });

  test("shows the working screen while the run is in progress", async () => {
    const answer = deferred();
    const page = openPage({ run_tarnwick: () => answer.promise, make_thumbnails: thumbsFor, discard_preview_staging: () => null });
    page.drag("drop", ["/in/sample.pub"]);
    const flow = page.click("scan-btn");
    await settle();
    assert.equal(page.app.phase, "scanning");
    assert.match(page.app.text, /Step 2 · Free preview\u00a0 Reading your file…Looking inside \/in\/sample\.pub\./);
    answer.resolve(readResult("recovered"));
    await flow;
    assert.equal(page.app.phase, "preview");
  });

  test("twelve pictures: eight thumbnails asked for and shown, and a line for the other four", async () => {
    const pictures = Array.from({ length: 12 }, (_, i) => `/s/exports/p${String(i + 1).padStart(2, "0")}.${i % 2 ? "JPG" : "png"}`);
    const paths = ["/s/exports/a.wmf", ...pictures, "/s/exports/a.pdf"];
    const page = openPage({ run_tarnwick: () => resultListing(paths), make_thumbnails: thumbsFor, discard_preview_staging: () => null });
    page.drag("drop", ["/in/sample.pub"]);
    await page.click("scan-btn");
    assert.deepEqual(page.win.calls[1].args.paths, pictures.slice(0, 8));
    assert.equal(page.app.querySelectorAll("#x").length, 0);
    assert.equal((page.app.html.match(/<figure /g) ?? []).length, 8);
    assert.ok(page.app.text.includes(manifest.visualProof.moreTemplate.replace("{n}", "4")));
    assert.deepEqual(page.logger.lines.log, ["[preview] visual proof: 8/12 thumbnails in 7ms"]);
  });

  test("candidates follow the gallery's extensions; the gallery's own limits apply", async () => {
    const view = { artefactPaths: ["/a.PNG", "/b.tif", "/c.emf", "/d"] };
    assert.deepEqual(proofCandidates(view, manifest), ["/a.PNG", "/b.tif"]);
    assert.deepEqual(proofCandidates(view, { visualProof: { sourceExtensions: [".EMF"] } }), ["/c.emf"]);
    assert.deepEqual(proofCandidates(view, { visualProof: {} }), []);

    const config = { ...manifest, visualProof: { ...manifest.visualProof, maxShown: 0, thumbMaxEdge: undefined } };
    const page = openPage({ run_tarnwick: () => readResult("recovered"), make_thumbnails: thumbsFor, discard_preview_staging: () => null }, config);
    page.drag("drop", ["/in/sample.pub"]);
    await page.click("scan-btn");
    assert.deepEqual(page.win.calls[1].args, { paths: ["staging/exports/sample-img01.png"], maxEdge: 240 });
  });

  test("no pictures: no thumbnail request and no console line", async () => {
    const page = openPage({ run_tarnwick: () => resultListing([]), discard_preview_staging: () => null });
    page.drag("drop", ["/in/sample.pub"]);
    await page.click("scan-btn");
    assert.deepEqual(page.win.commands(), ["run_tarnwick", "discard_preview_staging"]);
    assert.deepEqual(page.logger.lines.log, []);
    assert.equal(page.app.phase, "preview");
  });

  test("refused thumbnails: the preview without a gallery", async () => {
    const page = openPage({ run_tarnwick: () => readResult("recovered"), make_thumbnails: () => { throw "no app folder"; }, discard_preview_staging: () => null });
    page.drag("drop", ["/in/sample.pub"]);
    await page.click("scan-btn");
    assert.equal(page.app.phase, "preview");
    assert.equal(page.app.html.includes("proof-block"), false);
    assert.deepEqual(page.logger.lines.log, ["[preview] visual proof: 0/2 thumbnails in 7ms"]);
  });

  for (const name of ["failed", "unsupported"]) {
    test(`a ${name} file ends on the friendly error after a discard`, async () => {
      const page = openPage({ run_tarnwick: () => readResult(name), discard_preview_staging: () => null });
      page.drag("drop", ["/in/x.pub"]);
      await page.click("scan-btn");
      assert.deepEqual(page.win.commands(), ["run_tarnwick", "discard_preview_staging"]);
      assert.equal(page.app.phase, "error");
      assert.match(page.app.text, /Sorry — I can't open this one yet, and don't worry, I haven't touched your original\./);
      assert.ok(page.app.text.includes(page.state.preview.friendlyError.why));
      assert.ok(page.app.text.includes("Try a different file"));
    });
  }

  test("a refused run: the generic error with the refusal's text", async () => {
    const page = openPage({ run_tarnwick: () => { throw "The chosen item no longer exists: /in/gone.pub"; }, discard_preview_staging: () => null });
    page.drag("drop", ["/in/gone.pub"]);
    await page.click("scan-btn");
    assert.deepEqual(page.win.commands(), ["run_tarnwick", "discard_preview_staging"]);
    assert.equal(page.state.preview, null);
    assert.equal(page.state.errorMessage, "In plain terms: the tarnwick tool couldn't start (The chosen item no longer exists: /in/gone.pub).");
    assert.ok(page.app.text.includes(page.state.errorMessage));
    assert.ok(page.app.text.includes("Start over"));
  });

  test("the scan button does nothing without an input", async () => {
    const page = openPage();
    await page.page.startPreview();
    assert.deepEqual(page.win.calls, []);
    assert.equal(page.app.phase, "idle");
  });
});

describe("the export", () => {
  test("asks for a folder, runs into it, and shows where the files went", async () => {
    const exportResult = { ...readResult("recovered"), exportDir: "/home/ann/out" };
    const page = await previewedPage({ open_dialog: () => "/home/ann/out", export_run: () => exportResult });
    await page.click("export-btn");
    assert.deepEqual(page.win.calls, [
      { cmd: "open_dialog", args: { directory: true, multiple: false, filters: [] } },
      { cmd: "run_tarnwick", args: { inputPath: "/in/sample.pub", exportDir: "/home/ann/out", phase: "export" } },
    ]);
    assert.equal(page.app.phase, "done");
    assert.equal(page.state.exportDir, "/home/ann/out");
    assert.match(page.app.text, /✓ Exported — and your original is still untouchedYour recovered data was written to:\/home\/ann\/out/);
  });

  test("a cancelled folder dialog leaves the preview on screen", async () => {
    const page = await previewedPage({ open_dialog: () => null });
    await page.click("export-btn");
    assert.deepEqual(page.win.commands(), ["open_dialog"]);
    assert.equal(page.app.phase, "preview");
  });

  test("shows the working screen for the export", async () => {
    const answer = deferred();
    const page = await previewedPage({ open_dialog: () => "/out", export_run: () => answer.promise });
    const flow = page.click("export-btn");
    await settle();
    await settle();
    assert.equal(page.app.phase, "exporting");
    assert.match(page.app.text, /Step 4 · Exporting/);
    answer.resolve(readResult("recovered"));
    await flow;
    assert.equal(page.app.phase, "done");
  });

  test("an export that did not finish cleanly: the generic error with the first line of its message", async () => {
    const failed = { ...readResult("failed"), exitCode: 3, stderr: "error: none of your files could be saved in full.\nsecond line" };
    const page = await previewedPage({ open_dialog: () => "/readonly", export_run: () => failed });
    await page.click("export-btn");
    assert.equal(page.app.phase, "error");
    assert.equal(page.state.errorMessage, "In plain terms: the export run didn't finish cleanly. error: none of your files could be saved in full.");
    assert.ok(page.state.preview.ok, "the preview's view stays");
    assert.match(page.app.text, /Sorry — something went wrong on our side/);
  });

  test("a refused export: the generic error with the refusal's text", async () => {
    const page = await previewedPage({ open_dialog: () => "/x", export_run: () => { throw "Could not create the export folder: Permission denied (os error 13)"; } });
    await page.click("export-btn");
    assert.equal(page.state.errorMessage, "In plain terms: the export couldn't run (Could not create the export folder: Permission denied (os error 13)).");
    assert.equal(page.app.phase, "error");
  });

  test("an export whose checksum did not hold does not claim the original untouched", async () => {
    const result = readResult("recovered");
    result.integrity = { ...result.integrity, after: "", verified: false };
    const page = await previewedPage({ open_dialog: () => "/out", export_run: () => result });
    await page.click("export-btn");
    assert.equal(page.app.phase, "done");
    assert.equal(page.app.text.includes("untouched"), false);
    assert.match(page.app.text, /Heads-up: the file's checksum changed during the scan \(before [0-9a-f]{12}…, after …\)/);
  });

  test("an export whose check was skipped keeps the usual banner", async () => {
    const result = readResult("recovered");
    result.integrity = { algorithm: "SHA-256", before: "", after: "", verified: false, skipped: "Input is a folder — per-file checks are done by the tool itself." };
    const page = await previewedPage({ open_dialog: () => "/out", export_run: () => result });
    await page.click("export-btn");
    assert.match(page.app.text, /✓ Exported — and your original is still untouched/);
  });
});

describe("the export folder and starting over", () => {
  async function donePage(reveal) {
    const page = await previewedPage({ open_dialog: () => "/home/ann/out", reveal_in_folder: reveal });
    await page.click("export-btn");
    page.win.calls.length = 0;
    return page;
  }

  test("\"Show me the folder\" asks the window to open the export folder", async () => {
    const page = await donePage(() => null);
    const renders = page.app.renders;
    await page.click("reveal-btn");
    assert.deepEqual(page.win.calls, [{ cmd: "reveal_in_folder", args: { path: "/home/ann/out" } }]);
    assert.equal(page.app.renders, renders);
  });

  test("a refused reveal says why, and a later success clears it", async () => {
    let refuse = true;
    const page = await donePage(() => { if (refuse) throw "That folder no longer exists."; return null; });
    await page.click("reveal-btn");
    assert.equal(page.app.phase, "done");
    assert.ok(page.app.screenText.endsWith("That folder no longer exists."));
    refuse = false;
    await page.click("reveal-btn");
    assert.equal(page.app.text.includes("That folder no longer exists."), false);
  });

  test("every \"reset-btn\" starts over: state cleared, staging discarded", async () => {
    for (const index of [0, 1]) {
      const page = await previewedPage();
      await page.click("reset-btn", index);
      assert.deepEqual(page.win.commands(), ["discard_preview_staging"]);
      assert.deepEqual({ ...page.state }, {
        phase: "idle", inputPath: null, preview: null, proof: null, exportDir: null, errorMessage: null,
        dropMessage: null, exportWarning: null, revealMessage: null,
      });
      assert.equal(page.app.phase, "idle");
    }
  });

  test("the done and error screens start over too", async () => {
    const done = await donePage(() => null);
    await done.click("reset-btn");
    assert.equal(done.app.phase, "idle");
    const failed = openPage({ run_tarnwick: () => { throw "x"; }, discard_preview_staging: () => null });
    failed.drag("drop", ["/a.pub"]);
    await failed.click("scan-btn");
    await failed.click("reset-btn");
    assert.equal(failed.app.phase, "idle");
    assert.equal(failed.state.errorMessage, null);
  });

  test("a run waits until the discard sent before it has been answered", async () => {
    const discard = deferred();
    const page = await previewedPage({ discard_preview_staging: () => discard.promise });
    await page.click("reset-btn");
    page.drag("drop", ["/in/sample.pub"]);
    const flow = page.click("scan-btn");
    await settle();
    assert.deepEqual(page.win.commands(), ["discard_preview_staging"]);
    discard.resolve(null);
    await flow;
    assert.deepEqual(page.win.commands().slice(0, 2), ["discard_preview_staging", "run_tarnwick"]);
  });
});
