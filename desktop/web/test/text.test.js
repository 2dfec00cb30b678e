import { test, describe } from "node:test";
import assert from "node:assert/strict";

import { baseName, fileExtension, fillTemplate, refusalText } from "../text.js";

describe("baseName and fileExtension", () => {
  const cases = [
    ["/home/ann/flyer.pub", "flyer.pub", "pub"],
    ["C:\\Users\\Ann\\Flyer.PUB", "Flyer.PUB", "pub"],
    ["mixed/dir\\name.tar.GZ", "name.tar.GZ", "gz"],
    ["flyer", "flyer", ""],
    [".pub", ".pub", ""],
    ["/dir.v2/README", "README", ""],
    ["/dir/", "", ""],
    ["name.", "name.", ""],
    ["", "", ""],
  ];
  for (const [path, base, ext] of cases) {
    test(JSON.stringify(path), () => {
      assert.equal(baseName(path), base);
      assert.equal(fileExtension(path), ext);
    });
  }
});

test("fillTemplate replaces every occurrence once, and leaves unknown keys", () => {
  assert.equal(fillTemplate("{n} of {n}, {x}", { n: 4 }), "4 of 4, {x}");
  assert.equal(fillTemplate("{name}", { name: "{name}" }), "{name}");
});

test("refusalText: a text as it is, an error by its message", () => {
  assert.equal(refusalText("That folder no longer exists."), "That folder no longer exists.");
  assert.equal(refusalText(new Error("gone")), "gone");
  assert.equal(refusalText(42), "42");
});
