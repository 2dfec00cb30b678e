// The page's calls to the window. The window answers every message with one JSON string,
// {"ok":true,"value":...} or {"ok":false,"error":"plain text"}; call() resolves with the value or rejects with
// that plain text.

import { acceptedExtensions, refusalText } from "./text.js";

const UNREADABLE_ANSWER = "The window gave an answer the page could not read.";

// post sends one {cmd, args} message and returns a promise of the window's answer string.
export function makeBridge(post) {
  return async function call(cmd, args) {
    let raw;
    try {
      raw = await post({ cmd, args });
    } catch (reason) {
      throw refusalText(reason);
    }
    let answer;
    try {
      answer = JSON.parse(raw);
    } catch {
      throw UNREADABLE_ANSWER;
    }
    if (answer && answer.ok === true) return answer.value;
    if (answer && typeof answer.error === "string") throw answer.error;
    throw UNREADABLE_ANSWER;
  };
}

// The window commands and dialogs as the flows use them.
export function makeCommands(call, manifest) {
  const extensions = acceptedExtensions(manifest);
  return {
    runTool: (inputPath, exportDir, phase) => call("run_tarnwick", { inputPath, exportDir, phase }),

    // Never rejects: a picture list the window refuses shows as no gallery.
    async fetchThumbnails(paths, maxEdge) {
      if (paths.length === 0) return [];
      try {
        const thumbs = await call("make_thumbnails", { paths, maxEdge });
        return Array.isArray(thumbs) ? thumbs : [];
      } catch {
        return [];
      }
    },

    // Never rejects: a discard that fails leaves a folder the next run deletes anyway.
    discardStaging: () => call("discard_preview_staging", {}).then(() => undefined, () => undefined),

    showExportFolder: (path) => call("reveal_in_folder", { path }),

    async chooseInputFile() {
      const directory = manifest.inputMode === "folder";
      const filters = !directory && extensions.length > 0 ? [{ name: "Supported files", extensions }] : [];
      const chosen = await call("open_dialog", { directory, multiple: false, filters });
      return typeof chosen === "string" ? chosen : null;
    },

    async chooseExportFolder() {
      const chosen = await call("open_dialog", { directory: true, multiple: false, filters: [] });
      return typeof chosen === "string" ? chosen : null;
    },
  };
}
