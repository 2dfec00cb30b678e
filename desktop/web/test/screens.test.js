import { test, describe } from "node:test";
import assert from "node:assert/strict";

import { renderApp, renderTallies, renderVisualProof, thumbAltText } from "../screens.js";
import { initialState } from "../state.js";
import { escapeHtml } from "../text.js";
import { buildPreviewView } from "../view.js";
import { manifest, parseTags, readResult, screenTextOf as screenOf, textOf } from "./helpers.js";

const state = (fields) => ({ ...initialState(), ...fields });
const tagsWith = (html, predicate) => parseTags(html).filter(predicate);
const byId = (html, id) => tagsWith(html, (t) => t.attrs.id === id);
const hasClass = (tag, name) => (tag.attrs.class ?? "").split(" ").includes(name);

const thumb = (i, fields = {}) => ({ sourcePath: `/s/p${i}.png`, name: `p${i}.png`, dataUrl: `data:image/jpeg;base64,QUJD${i}`, width: 240, height: 160, ...fields });

describe("header and footer", () => {
  test("carry the brand, the product, the tagline, both badges and the notice", () => {
    const html = renderApp(state({}), manifest);
    const header = textOf(html.slice(0, html.indexOf("</header>")));
    assert.equal(header, `by Corvale${manifest.productName}${manifest.tagline}Read-only · originals never changedLocal-only · your file never leaves this computer`);
    const badges = tagsWith(html, (t) => hasClass(t, "safe-badge")).map((t) => t.attrs.title);
    assert.deepEqual(badges, ["This app only reads your files. Originals are never changed.", "No uploads, no account, no cloud. Your files never leave this computer."]);
    const footer = textOf(html.slice(html.indexOf("<footer")));
    assert.equal(footer, `Everything runs on this computer — no uploads, no account, no cloud, and your files never leave it.${manifest.formatNotice}`);
  });

  test("fall back when the manifest has no brand or notice", () => {
    const html = renderApp(state({}), { ...manifest, brand: undefined, formatNotice: "" });
    assert.match(textOf(html), /^by Corvale/);
    assert.equal(html.includes('class="notice"'), false);
  });
});

describe("the chooser", () => {
  test("without an input: the empty drop zone and a disabled scan button", () => {
    const html = renderApp(state({}), manifest);
    assert.equal(screenOf(html), "Step 1 · FreeChoose your Publisher file📁Choose your Publisher fileDrag one in, or click to browse."
      + `${manifest.inputHint}See what's recoverable — freeThe free preview reads your file and shows you exactly what's inside. Nothing is exported and nothing is changed until you say so.`);
    const [zone] = byId(html, "dropzone");
    assert.deepEqual(zone.attrs, {
      id: "dropzone", class: "dropzone", role: "button", tabindex: "0",
      "aria-label": "Choose your Publisher file — press Enter to browse, or drag a file here", "aria-describedby": "drop-msg",
    });
    const [region] = byId(html, "drop-msg");
    assert.deepEqual(region.attrs, { id: "drop-msg", class: "drop-msg-region", role: "status", "aria-live": "polite" });
    const [scan] = byId(html, "scan-btn");
    assert.equal(scan.attrs.class, "btn btn-primary");
    assert.equal("disabled" in scan.attrs, true);
  });

  test("with an input and a drop message: the path, the hint and the message in its tone", () => {
    const html = renderApp(state({ phase: "chosen", inputPath: "/home/ann/flyer.pub", dropMessage: { tone: "info", text: "You dropped 2 files" } }), manifest);
    assert.match(screenOf(html), /Choose your Publisher file\/home\/ann\/flyer\.pubDrag in another, or click to choose a different one\.You dropped 2 filesSee what's/);
    assert.equal(tagsWith(html, (t) => hasClass(t, "chosen")).length, 1);
    assert.deepEqual(tagsWith(html, (t) => hasClass(t, "drop-msg")).map((t) => t.attrs.class), ["drop-msg info"]);
    assert.equal("disabled" in byId(html, "scan-btn")[0].attrs, false);
  });

  test("without the manifest's input texts: the fallbacks", () => {
    const html = renderApp(state({}), { ...manifest, inputLabel: undefined, inputHint: undefined });
    assert.match(screenOf(html), /^Step 1 · FreeChoose what to look inside📁Choose a fileDrag one in, or click to browse\.See what's/);
    assert.equal(byId(html, "dropzone")[0].attrs["aria-label"], "Choose input — press Enter to browse, or drag a file here");
  });
});

describe("the working screen", () => {
  for (const [phase, step] of [["scanning", "Step 2 · Free preview"], ["exporting", "Step 4 · Exporting"]]) {
    test(phase, () => {
      const html = renderApp(state({ phase, inputPath: "/in/flyer.pub" }), manifest);
      assert.equal(screenOf(html), `${step}\u00a0 Reading your file…Looking inside /in/flyer.pub. Your original is only ever read — never changed.`);
      const [spinner] = tagsWith(html, (t) => hasClass(t, "spinner"));
      assert.deepEqual([spinner.attrs.role, spinner.attrs["aria-label"]], ["status", "Working"]);
      assert.equal(tagsWith(html, (t) => t.name === "button").length, 0);
    });
  }
});

describe("the preview screen", () => {
  const preview = buildPreviewView(readResult("recovered"), manifest);
  const proof = { thumbs: [thumb(1), thumb(2, { width: 0 })], totalFound: 2, elapsedMs: 5 };
  const html = renderApp(state({ phase: "preview", inputPath: "/in/sample.pub", preview, proof }), manifest);
  const main = html.slice(html.indexOf("<main"), html.indexOf("</main>"));
  const cards = main.split("<section").slice(1).map((c) => `<section${c}`);

  test("has the integrity, main, limitations and export cards in order", () => {
    assert.equal(cards.length, 4);
    assert.match(cards[0], /^<section class="card integrity-card">/);
    assert.match(textOf(cards[0]), /^✓Your original is untouched — checksum verified .*How we checked/);
    assert.match(cards[0], /<span class="shield" aria-hidden="true">/);
    assert.match(textOf(cards[1]), /^Step 2 · Your free previewHere's what's in your fileRead “sample.pub”: 2 text stories, 2 images\./);
    assert.match(textOf(cards[2]), /^What this tool can't do yet/);
    assert.equal(textOf(cards[3]), `Step 3 · Export everythingExport your recovered dataExporting this file will write:sample-img01.pngsample-img02.jpgExport to a folder…Preview another file`);
    assert.equal(byId(html, "reset-btn").length, 2);
    assert.equal(byId(html, "export-btn")[0].attrs.class, "btn btn-gold");
  });

  test("tallies: a number large, a text in the small unknown style", () => {
    const tallies = tagsWith(html, (t) => hasClass(t, "tally")).map((t) => t.attrs.class);
    assert.deepEqual(tallies, ["tally neutral", "tally ok", "tally ok"]);
    const values = tagsWith(html, (t) => hasClass(t, "n")).map((t) => t.attrs.class);
    assert.deepEqual(values, ["n unknown", "n", "n"]);
    assert.equal(renderTallies([]), "");
  });

  test("the gallery: one figure per thumbnail with its ratio, size and alternative text", () => {
    const figures = tagsWith(html, (t) => t.name === "figure");
    assert.deepEqual(figures.map((f) => f.attrs), [
      { class: "proof-thumb", style: "aspect-ratio:240 / 160" },
      { class: "proof-thumb", style: "aspect-ratio:1 / 1" },
    ]);
    const images = tagsWith(html, (t) => t.name === "img");
    assert.deepEqual(images[0].attrs, { src: "data:image/jpeg;base64,QUJD1", width: "240", height: "160", decoding: "async", alt: "Picture 1 of 2 recovered from your file" });
    const [gallery] = tagsWith(html, (t) => hasClass(t, "proof-gallery"));
    assert.deepEqual([gallery.attrs.role, gallery.attrs["aria-label"]], ["group", manifest.visualProof.title]);
    assert.equal(html.includes("proof-more"), false);
  });

  test("the gallery counts the pictures it does not show", () => {
    const more = renderVisualProof({ thumbs: [thumb(1)], totalFound: 12 }, manifest);
    assert.equal(textOf(more).endsWith(manifest.visualProof.moreTemplate.replace("{n}", "11")), true);
    assert.equal(renderVisualProof({ thumbs: [], totalFound: 3 }, manifest), "");
    assert.equal(renderVisualProof({ thumbs: [thumb(1)], totalFound: 1 }, { ...manifest, visualProof: undefined }), "");
  });

  test("alternative text: every placeholder, and the fallback template", () => {
    assert.equal(thumbAltText("{name}: {i}/{total}, again {i}", 3, 9, "a.png"), "a.png: 3/9, again 3");
    assert.equal(thumbAltText(undefined, 1, 2, "a.png"), "Recovered picture 1 of 2 from your file");
  });

  test("an export card without output names lists what an export produces", () => {
    const empty = { ...preview, exportPreview: [], limitations: [], integrity: [] };
    const page = renderApp(state({ phase: "preview", inputPath: "/a.pub", preview: empty, proof: null }), manifest);
    assert.equal(page.split("<section").length - 1, 2);
    assert.ok(textOf(page).includes(manifest.exportProduces.join("")));
  });

  test("a checksum that changed is not shown beside a check mark", () => {
    const result = readResult("recovered");
    result.integrity = { ...result.integrity, after: "0".repeat(64), verified: false };
    const view = buildPreviewView(result, manifest);
    const page = renderApp(state({ phase: "preview", inputPath: "/a.pub", preview: view }), manifest);
    assert.match(page, /<section class="card integrity-card integrity-warn"><h2><span class="shield" aria-hidden="true">!<\/span>Heads-up:/);
  });
});

describe("the done screen", () => {
  test("says where the export went and that the original is untouched", () => {
    const html = renderApp(state({ phase: "done", exportDir: "/home/ann/out" }), manifest);
    assert.equal(screenOf(html), "✓ Exported — and your original is still untouchedYour recovered data was written to:/home/ann/outShow me the folderPreview another file");
    assert.equal(byId(html, "reveal-btn")[0].attrs.class, "btn btn-primary");
    assert.equal(byId(html, "reset-btn")[0].attrs.class, "btn btn-ghost");
  });

  test("with a checksum warning: the warning stands where the claim would", () => {
    const warning = "Heads-up: the file's checksum changed during the scan (before 0123…, after …). Please tell us — this should never happen.";
    const html = renderApp(state({ phase: "done", exportDir: "/out", exportWarning: warning }), manifest);
    assert.equal(screenOf(html).includes("untouched"), false);
    assert.ok(screenOf(html).startsWith(`✓ Exported${warning}Your recovered data was written to:`));
    assert.equal(tagsWith(html, (t) => hasClass(t, "done-warning"))[0].attrs.role, "alert");
  });

  test("a refused reveal is shown under the buttons", () => {
    const html = renderApp(state({ phase: "done", exportDir: "/out", revealMessage: "That folder no longer exists." }), manifest);
    assert.ok(screenOf(html).endsWith("Show me the folderPreview another fileThat folder no longer exists."));
  });
});

describe("the error screen", () => {
  test("a view's friendly error", () => {
    const preview = buildPreviewView(readResult("failed"), manifest);
    const html = renderApp(state({ phase: "error", inputPath: "/x.pub", preview }), manifest);
    assert.equal(screenOf(html), "Sorry — I can't open this one yet, and don't worry, I haven't touched your original."
      + "This file doesn't look like a Publisher document inside — it may have been renamed, truncated, or saved by a much older version."
      + "Your original file is exactly as it was — nothing has been changed.Try a different file");
    assert.equal(tagsWith(html, (t) => hasClass(t, "friendly-error"))[0].attrs.role, "alert");
  });

  for (const [message, shown] of [["In plain terms: it broke.", "In plain terms: it broke."], [null, "The scan couldn't finish."]]) {
    test(`the generic form with ${message === null ? "no message" : "a message"}`, () => {
      const html = renderApp(state({ phase: "error", errorMessage: message }), manifest);
      assert.equal(screenOf(html), `Sorry — something went wrong on our side, and don't worry, I haven't touched your original.${shown}Your original file is exactly as it was — nothing has been changed.Start over`);
    });
  }
});

describe("escaping", () => {
  test("escapeHtml escapes the four characters and leaves the apostrophe", () => {
    assert.equal(escapeHtml(`<a href="x">Tom & Jerry's</a>`), "&lt;a href=&quot;x&quot;&gt;Tom &amp; Jerry's&lt;/a&gt;");
    assert.equal(escapeHtml(null), "");
  });

  // Texts that would end a double- or single-quoted attribute, or open markup, if written as they are.
  const hostile = `C:\\x\\"><img src=x onerror=alert(1)>' onclick='alert(2)&amp;.pub`;
  const hostileView = {
    ok: true,
    headline: hostile,
    tallies: [{ label: hostile, value: hostile, tone: hostile }],
    sections: [{ title: hostile, kind: "stats", items: [hostile] }],
    integrity: [hostile, hostile],
    limitations: [hostile],
    exportPreview: [hostile],
    artefactPaths: [hostile],
    checksumWarning: null,
  };
  const hostileProof = { thumbs: [thumb(1, { name: hostile, dataUrl: hostile, width: hostile, height: `1" onload="x` })], totalFound: 1 };
  const hostileManifest = {
    ...manifest,
    productName: hostile, tagline: hostile, inputLabel: hostile, inputHint: hostile, formatNotice: hostile,
    brand: { endorsement: hostile },
    visualProof: { ...manifest.visualProof, title: hostile, intro: hostile, altTemplate: `${hostile}{name}`, moreTemplate: hostile },
    exportProduces: [hostile],
  };
  const states = [
    { phase: "idle", dropMessage: { tone: hostile, text: hostile } },
    { phase: "chosen", inputPath: hostile },
    { phase: "scanning", inputPath: hostile },
    { phase: "preview", inputPath: hostile, preview: hostileView, proof: hostileProof },
    { phase: "exporting", inputPath: hostile },
    { phase: "done", exportDir: hostile, exportWarning: hostile, revealMessage: hostile },
    { phase: "error", errorMessage: hostile },
    { phase: "error", preview: { ...hostileView, ok: false, friendlyError: { title: hostile, why: hostile, reassurance: hostile } } },
  ];
  for (const fields of states) {
    test(`no text can add markup or attributes on the ${fields.phase} screen`, () => {
      const html = renderApp(state(fields), hostileManifest);
      const tags = parseTags(html);
      for (const tag of tags) {
        for (const name of Object.keys(tag.attrs)) assert.equal(name.startsWith("on"), false, `<${tag.name} ${name}>`);
      }
      assert.equal(tags.filter((t) => t.name === "img").length, fields.phase === "preview" ? 1 : 0);
      assert.ok(textOf(html).includes(hostile), "the text is shown literally");
    });
  }
});
