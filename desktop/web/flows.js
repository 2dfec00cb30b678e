// The page's flows: choosing a file, the preview run with its thumbnails, the export, opening the export folder
// and starting over. Each flow changes the state and renders; the window is reached only through `commands`.

import { bindDropZone, bindNativeDragDrop, blockWindowDrops } from "./drop.js";
import { renderApp } from "./screens.js";
import { initialState } from "./state.js";
import { bareExtension, fileExtension, refusalText } from "./text.js";
import { buildPreviewView, checksumWarning } from "./view.js";

// The output paths of a view that the gallery can show, in report order.
export function proofCandidates(view, manifest) {
  const extensions = (manifest.visualProof?.sourceExtensions ?? []).map(bareExtension);
  if (extensions.length === 0) return [];
  return view.artefactPaths.filter((path) => extensions.includes(fileExtension(path)));
}

const firstLine = (text) => String(text ?? "").split("\n")[0];

function count(value, fallback) {
  const n = Math.floor(Number(value ?? fallback));
  return Number.isFinite(n) ? n : fallback;
}

// app: the element the page renders into. commands: the window commands (bridge.js). now: milliseconds.
export function createPage({ app, commands, manifest, logger = console, now = () => Date.now() }) {
  const state = initialState();
  // The last discard sent; a run waits for it so that the two never work on the staging folder at once.
  let pendingDiscard = Promise.resolve();
  const discardStaging = () => {
    pendingDiscard = commands.discardStaging();
  };

  const getZone = () => app.querySelector("#dropzone");
  const dropConfig = { config: manifest, getZone, onPath: setInputPath, onReject };

  function render() {
    app.innerHTML = renderApp(state, manifest);
    bindHandlers();
  }

  function bindHandlers() {
    const zone = getZone();
    if (zone) {
      zone.addEventListener("click", () => chooseInput());
      zone.addEventListener("keydown", (event) => {
        if (event.key !== "Enter" && event.key !== " ") return undefined;
        event.preventDefault();
        return chooseInput();
      });
      bindDropZone(zone, dropConfig);
    }
    const click = (id, flow) => {
      for (const element of app.querySelectorAll(`#${id}`)) element.addEventListener("click", () => flow());
    };
    click("scan-btn", startPreview);
    click("export-btn", startExport);
    click("reveal-btn", showExportFolder);
    click("reset-btn", resetToStart);
  }

  async function chooseInput() {
    let path;
    try {
      path = await commands.chooseInputFile();
    } catch (reason) {
      logger.error("[choose] the file dialog failed:", refusalText(reason));
      return;
    }
    if (!path) return;
    state.inputPath = path;
    state.phase = "chosen";
    state.dropMessage = null;
    render();
  }

  function setInputPath(path, note = null) {
    state.inputPath = path;
    state.phase = "chosen";
    state.dropMessage = note ? { tone: "info", text: note } : null;
    render();
    getZone()?.focus();
  }

  function onReject(message) {
    state.dropMessage = { tone: "warn", text: message };
    render();
  }

  async function loadVisualProof(view) {
    const settings = manifest.visualProof;
    const candidates = proofCandidates(view, manifest);
    const proof = { thumbs: [], totalFound: candidates.length, elapsedMs: 0 };
    if (!settings || candidates.length === 0) return proof;
    const shown = Math.max(1, count(settings.maxShown, 8));
    const edge = count(settings.thumbMaxEdge, 240);
    const started = now();
    const thumbs = await commands.fetchThumbnails(candidates.slice(0, shown), edge);
    return { thumbs: thumbs.filter((t) => t && typeof t === "object"), totalFound: proof.totalFound, elapsedMs: now() - started };
  }

  async function startPreview() {
    if (!state.inputPath) return;
    state.phase = "scanning";
    state.proof = null;
    render();
    try {
      await pendingDiscard;
      const result = await commands.runTool(state.inputPath, null, "preview");
      const view = buildPreviewView(result, manifest);
      state.preview = view;
      if (!view.ok) {
        state.phase = "error";
        return;
      }
      state.proof = await loadVisualProof(view);
      if (state.proof.totalFound > 0) {
        logger.log(`[preview] visual proof: ${state.proof.thumbs.length}/${state.proof.totalFound} thumbnails in ${Math.round(state.proof.elapsedMs)}ms`);
      }
      state.phase = "preview";
    } catch (reason) {
      state.preview = null;
      state.phase = "error";
      state.errorMessage = `In plain terms: the tarnwick tool couldn't start (${refusalText(reason)}).`;
    } finally {
      // The thumbnails are held in memory, so the preview's files are no longer needed, whatever happened.
      discardStaging();
      render();
    }
  }

  async function startExport() {
    if (!state.inputPath) return;
    let folder;
    try {
      folder = await commands.chooseExportFolder();
    } catch (reason) {
      logger.error("[export] the folder dialog failed:", refusalText(reason));
      return;
    }
    if (!folder) return;
    state.phase = "exporting";
    render();
    try {
      await pendingDiscard;
      const result = await commands.runTool(state.inputPath, folder, "export");
      if (result?.exitCode !== 0) {
        state.phase = "error";
        state.errorMessage = `In plain terms: the export run didn't finish cleanly. ${firstLine(result?.stderr)}`;
        render();
        return;
      }
      state.exportDir = folder;
      state.exportWarning = checksumWarning(result);
      state.revealMessage = null;
      state.phase = "done";
      render();
    } catch (reason) {
      state.phase = "error";
      state.errorMessage = `In plain terms: the export couldn't run (${refusalText(reason)}).`;
      render();
    }
  }

  // A refusal (the folder is gone, say) is shown on the done screen in the window's own words.
  async function showExportFolder() {
    if (!state.exportDir) return;
    const folder = state.exportDir;
    let message = null;
    try {
      await commands.showExportFolder(folder);
    } catch (reason) {
      message = refusalText(reason);
    }
    if (state.phase !== "done" || state.exportDir !== folder || state.revealMessage === message) return;
    state.revealMessage = message;
    render();
  }

  function resetToStart() {
    Object.assign(state, initialState());
    discardStaging();
    render();
  }

  // Called once when the page starts, after the first render.
  function installWindowBindings(win) {
    blockWindowDrops(win);
    bindNativeDragDrop(win, dropConfig, logger);
  }

  return { state, render, installWindowBindings, startPreview, startExport, resetToStart, setInputPath };
}
