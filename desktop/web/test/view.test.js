import { test, describe } from "node:test";
import assert from "node:assert/strict";

import { buildPreviewView, classifyFailure, integrityLine } from "../view.js";
import { manifest, readResult } from "./helpers.js";

const NOT_PUBLISHER = "This file doesn't look like a Publisher document inside — it may have been renamed, truncated, or saved by a much older version.";
const OLD_PUBLISHER = "This file was saved by Publisher 97/98, an early version this build doesn't read yet.";
const UNEXPECTED = "The file didn't read the way a Publisher file normally does, so rather than guess, the scan stopped.";
const TITLE = "Sorry — I can't open this one yet, and don't worry, I haven't touched your original.";
const REASSURANCE = "Your original file is exactly as it was — nothing has been changed.";
const PAGES_UNDETERMINED = "Number of pages: not determined — this file format records internal page structures (a master/background page and unused template pages) without marking which are the pages you see, so we don't report a page total rather than show you a number we can't stand behind";
const MANIFEST_LIMITATION = "Publisher 97/98 files use an earlier format this build doesn't read yet.";

// A RunResult around a report built from file entries.
function resultWith(files, extra = {}) {
  return {
    exitCode: 0,
    reportJson: JSON.stringify({ tool: "Tarnwick", files }),
    stderr: "",
    stdout: "",
    exportDir: "",
    integrity: { algorithm: "SHA-256", before: "a".repeat(64), after: "a".repeat(64), verified: true },
    ...extra,
  };
}

const file = (fields) => ({
  source_path: "C:\\docs\\flyer.pub",
  status: "recovered",
  format: "Microsoft Publisher 2002–2019",
  pages_recovered: null,
  text_frames_recovered: 0,
  images_recovered: 0,
  export_paths: [],
  integrity_notes: [],
  limitations: [],
  error: null,
  ...fields,
});

describe("the preview view of real runs", () => {
  test("a recovered sample: counts, section, pictures and notes come from its report", () => {
    const result = readResult("recovered");
    const report = JSON.parse(result.reportJson).files[0];
    const view = buildPreviewView(result, manifest);
    assert.equal(view.ok, true);
    assert.equal(view.headline, "Read “sample.pub”: 2 text stories, 2 images.");
    assert.deepEqual(view.tallies, [
      { label: "pages", value: "not determined", tone: "neutral" },
      { label: "text stories", value: 2, tone: "ok" },
      { label: "images", value: 2, tone: "ok" },
    ]);
    assert.deepEqual(view.sections, [{
      title: "What's inside",
      kind: "stats",
      items: ["Recognised as: Microsoft Publisher 2002–2019", PAGES_UNDETERMINED, "2 text stories recovered", "2 embedded images recovered"],
    }]);
    assert.deepEqual(view.artefactPaths, ["staging/exports/sample-img01.png", "staging/exports/sample-img02.jpg"]);
    assert.deepEqual(view.exportPreview, ["sample-img01.png", "sample-img02.jpg"]);
    assert.match(view.integrity[0], /^Your original is untouched — checksum verified \(SHA-256 [0-9a-f]{12}… identical before and after the scan\)\.$/);
    assert.deepEqual(view.integrity.slice(1), report.integrity_notes);
    assert.deepEqual(view.limitations, [...report.limitations, MANIFEST_LIMITATION]);
    assert.equal("friendlyError" in view, false);
  });

  const failures = [
    { name: "failed", why: NOT_PUBLISHER, note: "Malformed or hostile input was rejected without panic." },
    { name: "unsupported", why: UNEXPECTED, note: "Original source file was opened read-only." },
  ];
  for (const { name, why, note } of failures) {
    test(`a ${name} file becomes the friendly error with its first file's notes`, () => {
      const view = buildPreviewView(readResult(name), manifest);
      assert.equal(view.ok, false);
      assert.deepEqual(view.friendlyError, { title: TITLE, why, reassurance: REASSURANCE });
      assert.equal(view.headline, "");
      assert.deepEqual([view.tallies, view.sections, view.exportPreview, view.artefactPaths], [[], [], [], []]);
      assert.ok(view.integrity.includes(note));
      assert.match(view.integrity[0], /^Your original is untouched/);
      assert.deepEqual(view.limitations, [MANIFEST_LIMITATION]);
    });
  }
});

describe("the preview view's counts and wording", () => {
  test("one of each takes the singular everywhere, two of each the plural", () => {
    const one = buildPreviewView(resultWith([file({ pages_recovered: 1, text_frames_recovered: 1, images_recovered: 1 })]), manifest);
    assert.equal(one.headline, "Read “flyer.pub”: 1 page, 1 text story, 1 image.");
    assert.deepEqual(one.tallies.map((t) => [t.label, t.value, t.tone]), [["page", 1, "ok"], ["text story", 1, "ok"], ["image", 1, "ok"]]);
    assert.deepEqual(one.sections[0].items.slice(1), ["1 page recovered", "1 text story recovered", "1 embedded image recovered"]);

    const two = buildPreviewView(resultWith([file({ pages_recovered: 2, text_frames_recovered: 2, images_recovered: 2 })]), manifest);
    assert.equal(two.headline, "Read “flyer.pub”: 2 pages, 2 text stories, 2 images.");
    assert.deepEqual(two.tallies.map((t) => t.label), ["pages", "text stories", "images"]);
    assert.deepEqual(two.sections[0].items.slice(1), ["2 pages recovered", "2 text stories recovered", "2 embedded images recovered"]);
  });

  test("no pictures: a neutral tally and the plain sentence", () => {
    const view = buildPreviewView(resultWith([file({ pages_recovered: 0, text_frames_recovered: 3 })]), manifest);
    assert.deepEqual(view.tallies[2], { label: "images", value: 0, tone: "neutral" });
    assert.equal(view.sections[0].items.at(-1), "No embedded photos/images were found in this file");
    assert.equal(view.headline, "Read “flyer.pub”: 0 pages, 3 text stories, 0 images.");
  });

  test("two files of which one is recovered: the headline names it and counts the other", () => {
    const view = buildPreviewView(resultWith([
      file({ source_path: "/in/bad.pub", status: "failed", text_frames_recovered: 9, export_paths: ["/x/bad.pdf"] }),
      file({ source_path: "/in/good.pub", pages_recovered: 3, text_frames_recovered: 2, images_recovered: 0, export_paths: ["/x/good.pdf"] }),
    ]), manifest);
    assert.equal(view.headline, "Read “good.pub”: 3 pages, 2 text stories, 0 images. 1 file(s) could not be read — details below.");
    assert.deepEqual(view.tallies.map((t) => t.value), [3, 2, 0]);
    assert.deepEqual(view.artefactPaths, ["/x/good.pdf"]);
  });

  test("several recovered files: summed counts, pages from those that have a number, lists joined in order", () => {
    const view = buildPreviewView(resultWith([
      file({ source_path: "/a.pub", pages_recovered: 2, text_frames_recovered: 1, images_recovered: 1, export_paths: ["/o/a.pdf"], integrity_notes: ["a1"], limitations: ["la"] }),
      file({ source_path: "/b.pub", pages_recovered: null, text_frames_recovered: 4, export_paths: ["/o/b.pdf"], integrity_notes: ["b1"], limitations: ["lb"], format: "" }),
      file({ source_path: "/c.pub", pages_recovered: 1, images_recovered: undefined, export_paths: ["/o/c.png"], limitations: [MANIFEST_LIMITATION] }),
    ]), manifest);
    assert.equal(view.headline, "Read 3 files: 3 pages, 5 text stories, 1 image.");
    assert.deepEqual(view.integrity.slice(1), ["a1", "b1"]);
    assert.deepEqual(view.limitations, ["la", "lb", MANIFEST_LIMITATION]);
    assert.deepEqual(view.exportPreview, ["a.pdf", "b.pdf", "c.png"]);
  });

  test("no format text: the section starts with the pages", () => {
    const view = buildPreviewView(resultWith([file({ format: "", pages_recovered: 1 })]), manifest);
    assert.equal(view.sections[0].items[0], "1 page recovered");
  });

  const fallbacks = [
    { name: "a missing report", reportJson: "", stderr: "error: file is too short", why: NOT_PUBLISHER },
    { name: "a blank report", reportJson: "  \n ", stderr: "", stdout: "Publisher 98", why: OLD_PUBLISHER },
    { name: "a report that is not JSON", reportJson: "{\"files\": [", stderr: "error: boom", why: UNEXPECTED },
    { name: "a report without files", reportJson: "{\"tool\": \"Tarnwick\"}", stderr: "", why: UNEXPECTED },
  ];
  for (const { name, why, ...fields } of fallbacks) {
    test(`${name} falls back to classifying the run's messages`, () => {
      const view = buildPreviewView({ ...resultWith([]), stdout: "", ...fields }, manifest);
      assert.equal(view.ok, false);
      assert.equal(view.friendlyError.why, why);
    });
  }

  test("a failed file without an error text is classified from the empty text", () => {
    const view = buildPreviewView(resultWith([file({ status: "unsupported", error: null, integrity_notes: ["n"] })]), manifest);
    assert.equal(view.friendlyError.why, UNEXPECTED);
    assert.deepEqual(view.integrity.slice(1), ["n"]);
  });
});

describe("classifyFailure", () => {
  const cases = [
    ["file is too short to be a supported Publisher document or fixture", NOT_PUBLISHER],
    ["FILE IS TOO SHORT", NOT_PUBLISHER],
    ["x.doc is not a supported thing", NOT_PUBLISHER],
    ["Publisher 97 document detected (no Quill text store)", OLD_PUBLISHER],
    ["file exceeds 1998 bytes", OLD_PUBLISHER],
    ["the year 2098", OLD_PUBLISHER],
    ["too short, and also Publisher 98", NOT_PUBLISHER],
    ["unrecognized container: neither an OLE2/CFB .pub nor a Tarnwick fixture", UNEXPECTED],
    ["", UNEXPECTED],
    [undefined, UNEXPECTED],
  ];
  for (const [text, expected] of cases) {
    test(`${JSON.stringify(text)}`, () => assert.equal(classifyFailure(text), expected));
  }
});

describe("integrityLine", () => {
  const before = "0123456789abcdef".repeat(4);
  const other = "fedcba9876543210".repeat(4);
  const cases = [
    { name: "no record", integrity: undefined, line: null },
    { name: "skipped for a folder", integrity: { before: "", after: "", verified: false, skipped: "Input is a folder — per-file checks are done by the tool itself." }, line: null },
    { name: "skipped with an empty reason", integrity: { before, after: before, verified: true, skipped: "" }, line: null },
    {
      name: "verified",
      integrity: { before, after: before, verified: true },
      line: "Your original is untouched — checksum verified (SHA-256 0123456789ab… identical before and after the scan).",
    },
    {
      name: "changed",
      integrity: { before, after: other, verified: false },
      line: "Heads-up: the file's checksum changed during the scan (before 0123456789ab…, after fedcba987654…). Please tell us — this should never happen.",
    },
    {
      name: "second digest missing",
      integrity: { before, after: "", verified: false },
      line: "Heads-up: the file's checksum changed during the scan (before 0123456789ab…, after …). Please tell us — this should never happen.",
    },
  ];
  for (const { name, integrity, line } of cases) {
    test(name, () => assert.equal(integrityLine({ integrity }), line));
  }
});

describe("a failed preview whose checksum did not hold", () => {
  test("does not claim the original is exactly as it was", () => {
    const result = readResult("failed");
    result.integrity = { ...result.integrity, after: "", verified: false };
    const view = buildPreviewView(result, manifest);
    assert.match(view.friendlyError.reassurance, /^Heads-up: the file's checksum changed during the scan/);
    assert.equal(view.integrity[0], view.friendlyError.reassurance);
  });

  test("keeps the reassurance when the check was skipped", () => {
    const result = readResult("failed");
    result.integrity = { algorithm: "SHA-256", before: "", after: "", verified: false, skipped: "no digest" };
    assert.equal(buildPreviewView(result, manifest).friendlyError.reassurance, REASSURANCE);
  });
});
