import { test, describe } from "node:test";
import assert from "node:assert/strict";

import { dropRejectMessage, formatExtensionList, isAcceptedName, markDropZone, multiDropNote, pickDroppedItem } from "../drop.js";
import { FakeElement, manifest } from "./helpers.js";

describe("formatExtensionList", () => {
  const cases = [
    [[], ""],
    [["pub"], ".pub"],
    [[".pub"], ".pub"],
    [["pub", ".txt"], ".pub or .txt"],
    [["pub", "txt", "..doc"], ".pub, .txt or ..doc"],
  ];
  for (const [extensions, text] of cases) {
    test(JSON.stringify(extensions), () => assert.equal(formatExtensionList({ acceptedExtensions: extensions }), text));
  }
});

describe("isAcceptedName", () => {
  const cases = [
    ["flyer.pub", manifest, true],
    ["/home/ann/FLYER.PUB", manifest, true],
    ["C:\\docs\\flyer.Pub", manifest, true],
    [".pub", manifest, false],
    ["/home/ann/.pub", manifest, false],
    ["flyer.pub.docx", manifest, false],
    ["flyer", manifest, false],
    ["notes.txt", { ...manifest, acceptedExtensions: [".TXT"] }, true],
    ["anything", { ...manifest, acceptedExtensions: [] }, true],
    ["/some/folder", { ...manifest, inputMode: "folder" }, true],
  ];
  for (const [name, config, accepted] of cases) {
    test(`${name} ${accepted ? "is" : "is not"} accepted`, () => assert.equal(isAcceptedName(name, config), accepted));
  }
});

describe("dropRejectMessage", () => {
  const tail = "Tarnwick reads .pub files — drop one of those and it'll open straight away.";
  const cases = [
    [[], "Nothing came through with that drop. Tarnwick reads .pub files — try dragging one over again."],
    [["/home/ann/letter.docx"], `“letter.docx” is a .docx file. ${tail}`],
    [["/home/ann/README"], `“README” doesn't have a file type this tool recognises. ${tail}`],
    [["/home/ann/.pub"], `“.pub” doesn't have a file type this tool recognises. ${tail}`],
    [["/home/ann/folder/"], `“/home/ann/folder/” doesn't have a file type this tool recognises. ${tail}`],
    [["a.txt", "b.doc", "c"], `None of those 3 files are .pub files. ${tail}`],
  ];
  for (const [items, message] of cases) {
    test(JSON.stringify(items), () => assert.equal(dropRejectMessage(items, manifest), message));
  }
});

describe("multiDropNote", () => {
  const cases = [
    [2, "/home/ann/flyer.pub", "You dropped 2 files — this one is the .pub one, so that's the one being used: “flyer.pub”."],
    [3, "C:\\in\\Flyer.PUB", "You dropped 3 files — this one is the .pub one, so that's the one being used: “Flyer.PUB”."],
    [2, "/in/v1.2/folder", "You dropped 2 files — this one is the usable one, so that's the one being used: “folder”."],
  ];
  for (const [count, item, note] of cases) {
    test(item, () => assert.equal(multiDropNote(count, item), note));
  }
});

describe("pickDroppedItem", () => {
  const pick = (items, config = manifest) => {
    const rejected = [];
    const picked = pickDroppedItem(items, config, (m) => rejected.push(m));
    return { picked, rejected };
  };

  test("a .txt and a .pub together: the .pub, with the note naming it and the count", () => {
    const { picked, rejected } = pick(["/in/notes.txt", "/in/flyer.pub"]);
    assert.deepEqual(picked, { item: "/in/flyer.pub", note: "You dropped 2 files — this one is the .pub one, so that's the one being used: “flyer.pub”." });
    assert.deepEqual(rejected, []);
  });

  test("one accepted file: chosen without a note", () => {
    assert.deepEqual(pick(["/in/flyer.pub"]), { picked: { item: "/in/flyer.pub", note: null }, rejected: [] });
  });

  test("the first accepted one wins", () => {
    assert.equal(pick(["/a.pub", "/b.pub"]).picked.item, "/a.pub");
  });

  test("nothing accepted: one rejection and no choice", () => {
    const { picked, rejected } = pick(["/in/letter.docx"]);
    assert.equal(picked, null);
    assert.deepEqual(rejected, [dropRejectMessage(["/in/letter.docx"], manifest)]);
  });
});

test("markDropZone adds and removes the mark and the drop effect", () => {
  const zone = new FakeElement("div", { id: "dropzone", class: "dropzone" }, {});
  markDropZone(zone, true);
  assert.deepEqual(zone.attrs, { id: "dropzone", class: "dropzone drag-over", "aria-dropeffect": "copy" });
  markDropZone(zone, true);
  assert.equal(zone.attrs.class, "dropzone drag-over");
  markDropZone(zone, false);
  assert.deepEqual(zone.attrs, { id: "dropzone", class: "dropzone" });
});
