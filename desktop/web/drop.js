// Choosing a file by dropping it. Paths reach the page only through the window's native drag-and-drop events
// ("tarnwick-drag" on the window); a drop that the web view hands to the page itself carries file names without
// their folders, and a bare name would be looked up in the program's working folder, so it chooses nothing.

import { acceptedExtensions, displayName, fileExtension } from "./text.js";

export function formatExtensionList(manifest) {
  const dotted = (manifest.acceptedExtensions ?? []).map((e) => (String(e).startsWith(".") ? String(e) : `.${e}`));
  if (dotted.length <= 1) return dotted.join("");
  return `${dotted.slice(0, -1).join(", ")} or ${dotted[dotted.length - 1]}`;
}

export function isAcceptedName(name, manifest) {
  const accepted = acceptedExtensions(manifest);
  if (manifest.inputMode === "folder" || accepted.length === 0) return true;
  return accepted.includes(fileExtension(name));
}

// items: the names or paths that were dropped, in drop order (empty when nothing came through).
export function dropRejectMessage(items, manifest) {
  const list = formatExtensionList(manifest);
  const product = manifest.productName;
  const tail = `${product} reads ${list} files — drop one of those and it'll open straight away.`;
  if (items.length === 0) {
    return `Nothing came through with that drop. ${product} reads ${list} files — try dragging one over again.`;
  }
  if (items.length > 1) return `None of those ${items.length} files are ${list} files. ${tail}`;
  const name = displayName(items[0]);
  const ext = fileExtension(name);
  const what = ext ? `“${name}” is a .${ext} file.` : `“${name}” doesn't have a file type this tool recognises.`;
  return `${what} ${tail}`;
}

export function multiDropNote(count, item) {
  const ext = fileExtension(item);
  const kind = ext ? `.${ext}` : "usable";
  return `You dropped ${count} files — this one is the ${kind} one, so that's the one being used: “${displayName(item)}”.`;
}

// The first accepted item, with a note when several were dropped; null (after onReject) when none is accepted.
export function pickDroppedItem(items, manifest, onReject) {
  const chosen = items.find((item) => isAcceptedName(item, manifest));
  if (chosen === undefined) {
    onReject(dropRejectMessage(items, manifest));
    return null;
  }
  return { item: chosen, note: items.length > 1 ? multiDropNote(items.length, chosen) : null };
}

export function markDropZone(zone, on) {
  if (on) {
    zone.classList.add("drag-over");
    zone.setAttribute("aria-dropeffect", "copy");
  } else {
    zone.classList.remove("drag-over");
    zone.removeAttribute("aria-dropeffect");
  }
}

// The zone's own drag events: they only mark and unmark it. Bound anew after every render.
export function bindDropZone(zone, { config, onReject }) {
  let depth = 0;
  const handle = (type, action) => zone.addEventListener(type, (event) => {
    event.preventDefault();
    event.stopPropagation();
    action(event);
  });
  handle("dragenter", () => {
    depth += 1;
    markDropZone(zone, true);
  });
  handle("dragover", (event) => {
    if (event.dataTransfer) event.dataTransfer.dropEffect = "copy";
    markDropZone(zone, true);
  });
  handle("dragleave", () => {
    depth -= 1;
    if (depth <= 0) {
      depth = 0;
      markDropZone(zone, false);
    }
  });
  handle("drop", () => {
    depth = 0;
    markDropZone(zone, false);
    onReject(dropRejectMessage([], config));
  });
}

// The window's drag-and-drop events, which carry the dropped files' full paths. Subscribed once.
export function bindNativeDragDrop(win, { config, getZone, onPath, onReject }, logger = console) {
  try {
    win.addEventListener("tarnwick-drag", (event) => {
      const zone = getZone();
      if (!zone) return;
      const { kind, paths } = event.detail ?? {};
      if (kind === "enter" || kind === "over") markDropZone(zone, true);
      else if (kind === "leave") markDropZone(zone, false);
      else if (kind === "drop") {
        markDropZone(zone, false);
        const items = Array.isArray(paths) ? paths.filter((p) => typeof p === "string" && p !== "") : [];
        const picked = pickDroppedItem(items, config, onReject);
        if (picked) onPath(picked.item, picked.note);
      }
    });
  } catch (error) {
    logger.warn("[drop] the window's drag-and-drop events are not available:", error);
  }
}

// A file dropped beside the zone must not be opened or shown by the web view.
export function blockWindowDrops(win) {
  for (const type of ["dragover", "drop"]) {
    win.addEventListener(type, (event) => {
      event.preventDefault();
      if (event.dataTransfer) event.dataTransfer.dropEffect = "none";
    });
  }
}
