// Small text helpers shared by the view model, the screens and the drop rules. Nothing here touches the page.

const ESCAPES = { "&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;" };

// Every attribute of the page's markup is written in double quotes, so escaping the double quote is enough to
// keep any recovered text, file name or path from ending an attribute early; the apostrophe stays as it is.
export function escapeHtml(value) {
  return String(value ?? "").replace(/[&<>"]/g, (c) => ESCAPES[c]);
}

export function baseName(path) {
  const text = String(path ?? "");
  const cut = Math.max(text.lastIndexOf("/"), text.lastIndexOf("\\"));
  return cut < 0 ? text : text.slice(cut + 1);
}

// "notes.PUB" gives "pub"; ".pub" (a dot that starts the name) and "README" give "".
export function fileExtension(path) {
  const name = baseName(path);
  const dot = name.lastIndexOf(".");
  return dot <= 0 ? "" : name.slice(dot + 1).toLowerCase();
}

// Replaces every {key} of a template by its value; keys missing from values stay as written.
export function fillTemplate(template, values) {
  return String(template).replace(/\{(\w+)\}/g, (whole, key) =>
    Object.prototype.hasOwnProperty.call(values, key) ? String(values[key]) : whole);
}

// An extension as the manifest may write it (".PUB", "pub") in the form fileExtension gives.
export function bareExtension(extension) {
  return String(extension).replace(/^\./, "").toLowerCase();
}

// The manifest's accepted extensions in that form.
export function acceptedExtensions(manifest) {
  return (manifest.acceptedExtensions ?? []).map(bareExtension);
}

// A refusal from the window arrives as plain text; anything else that went wrong is an Error or a value.
export function refusalText(reason) {
  if (typeof reason === "string") return reason;
  if (reason && typeof reason.message === "string") return reason.message;
  return String(reason);
}

// A file name for messages: the last component of a path, or the whole text when that is empty.
export function displayName(path) {
  return baseName(path) || String(path ?? "");
}
