// The screens: render(state) builds the whole markup of the app element as one string. Every text that comes
// from the state, the manifest, the report or the window goes through escapeHtml, and every attribute is written
// in double quotes.

import { escapeHtml as esc, fillTemplate } from "./text.js";
import { REASSURANCE } from "./view.js";

const TEXT = {
  endorsement: "by Corvale",
  badgeReadOnly: "Read-only &middot; originals never changed",
  badgeReadOnlyTip: "This app only reads your files. Originals are never changed.",
  badgeLocal: "Local-only &middot; your file never leaves this computer",
  badgeLocalTip: "No uploads, no account, no cloud. Your files never leave this computer.",
  footer: "Everything runs on this computer — no uploads, no account, no cloud, and your files never leave it.",
  chooserStep: "Step 1 &middot; Free",
  chooserHeading: "Choose what to look inside",
  zoneLabel: "Choose input",
  zoneLabelTail: " — press Enter to browse, or drag a file here",
  zoneBold: "Choose a file",
  zoneChosenHint: "Drag in another, or click to choose a different one.",
  zoneEmptyHint: "Drag one in, or click to browse.",
  scanButton: "See what's recoverable — free",
  chooserHint: "The free preview reads your file and shows you exactly what's inside. Nothing is exported and nothing is changed until you say so.",
  scanningStep: "Step 2 &middot; Free preview",
  exportingStep: "Step 4 &middot; Exporting",
  working: "Reading your file…",
  previewStep: "Step 2 &middot; Your free preview",
  previewHeading: "Here's what's in your file",
  howWeChecked: "How we checked",
  anotherFile: "Preview another file",
  limitationsHeading: "What this tool can't do yet",
  exportStep: "Step 3 &middot; Export everything",
  exportHeading: "Export your recovered data",
  exportHint: "Exporting this file will write:",
  exportButton: "Export to a folder…",
  altTemplate: "Recovered picture {i} of {total} from your file",
  doneBanner: "&#10003; Exported — and your original is still untouched",
  doneBannerChecked: "&#10003; Exported",
  doneHint: "Your recovered data was written to:",
  revealButton: "Show me the folder",
  tryAnother: "Try a different file",
  genericTitle: "Sorry — something went wrong on our side, and don't worry, I haven't touched your original.",
  genericMessage: "The scan couldn't finish.",
  startOver: "Start over",
};

const list = (items) => `<ul class="highlights">${items.map((t) => `<li>${esc(t)}</li>`).join("")}</ul>`;
const button = (id, classes, label, disabled = false) =>
  `<button type="button" id="${id}" class="btn ${classes}"${disabled ? " disabled" : ""}>${label}</button>`;
const resetButton = (label) => button("reset-btn", "btn-ghost", label);

export function renderHeader(manifest) {
  const endorsement = manifest.brand?.endorsement ?? TEXT.endorsement;
  const badge = (text, tip) => `<span class="safe-badge" title="${tip}"><span class="dot"></span>${text}</span>`;
  return `<header class="app-header">`
    + `<div class="app-title"><div class="endorsement"><strong>${esc(endorsement)}</strong></div>`
    + `<h1>${esc(manifest.productName)}</h1><p class="tagline">${esc(manifest.tagline)}</p></div>`
    + `<div class="badges">${badge(TEXT.badgeReadOnly, TEXT.badgeReadOnlyTip)}${badge(TEXT.badgeLocal, TEXT.badgeLocalTip)}</div>`
    + `</header>`;
}

export function renderFooter(manifest) {
  const notice = manifest.formatNotice ? `<div class="notice">${esc(manifest.formatNotice)}</div>` : "";
  return `<footer class="app-footer"><p>${TEXT.footer}</p>${notice}</footer>`;
}

export function renderChooser(state, manifest) {
  const label = manifest.inputLabel;
  const zoneContent = state.inputPath
    ? `<div class="chosen">${esc(state.inputPath)}</div><p class="hint">${TEXT.zoneChosenHint}</p>`
    : `<div class="icon">&#128193;</div><strong>${esc(label ?? TEXT.zoneBold)}</strong>`
      + `<p class="hint">${TEXT.zoneEmptyHint}</p>`
      + (manifest.inputHint ? `<p class="hint">${esc(manifest.inputHint)}</p>` : "");
  const message = state.dropMessage
    ? `<p class="drop-msg ${esc(state.dropMessage.tone)}">${esc(state.dropMessage.text)}</p>`
    : "";
  return `<section class="card">`
    + `<div class="step-label">${TEXT.chooserStep}</div><h2>${esc(label ?? TEXT.chooserHeading)}</h2>`
    + `<div id="dropzone" class="dropzone" role="button" tabindex="0"`
    + ` aria-label="${esc((label ?? TEXT.zoneLabel) + TEXT.zoneLabelTail)}" aria-describedby="drop-msg">${zoneContent}</div>`
    + `<div id="drop-msg" class="drop-msg-region" role="status" aria-live="polite">${message}</div>`
    + `<div class="actions">${button("scan-btn", "btn-primary", TEXT.scanButton, !state.inputPath)}</div>`
    + `<p class="hint">${TEXT.chooserHint}</p>`
    + `</section>`;
}

export function renderWorking(state) {
  const step = state.phase === "exporting" ? TEXT.exportingStep : TEXT.scanningStep;
  return `<section class="card" aria-live="polite">`
    + `<div class="step-label">${step}</div>`
    + `<h2><span class="spinner" role="status" aria-label="Working"></span>&nbsp; ${TEXT.working}</h2>`
    + `<p class="hint">Looking inside <strong>${esc(state.inputPath)}</strong>. Your original is only ever read — never changed.</p>`
    + `</section>`;
}

export function renderTallies(tallies) {
  if (!tallies || tallies.length === 0) return "";
  const box = (t) => {
    const numeric = typeof t.value === "number";
    return `<div class="tally ${esc(t.tone)}"><div class="n${numeric ? "" : " unknown"}">${esc(t.value)}</div>`
      + `<div class="lbl">${esc(t.label)}</div></div>`;
  };
  return `<div class="tallies">${tallies.map(box).join("")}</div>`;
}

export function renderSection(section) {
  return `<div class="preview-section"><h3>${esc(section.title)}</h3>${list(section.items)}</div>`;
}

export function thumbAltText(template, index, total, name) {
  return fillTemplate(template ?? TEXT.altTemplate, { i: index, total, name });
}

// Sizes come from the window as numbers; anything else is drawn as 0 so it cannot reach the markup as text.
const pixels = (v) => (Number.isFinite(Number(v)) ? Number(v) : 0);

export function renderVisualProof(proof, manifest) {
  const settings = manifest.visualProof;
  if (!settings || !proof || !proof.thumbs || proof.thumbs.length === 0) return "";
  const figure = (thumb, position) => {
    const width = pixels(thumb.width);
    const height = pixels(thumb.height);
    const ratio = width === 0 || height === 0 ? "1 / 1" : `${width} / ${height}`;
    const alt = thumbAltText(settings.altTemplate, position + 1, proof.totalFound, thumb.name);
    return `<figure class="proof-thumb" style="aspect-ratio:${ratio}">`
      + `<img src="${esc(thumb.dataUrl)}" width="${width}" height="${height}" decoding="async" alt="${esc(alt)}"></figure>`;
  };
  const hidden = proof.totalFound - proof.thumbs.length;
  const more = hidden > 0
    ? `<p class="proof-more">${esc(fillTemplate(settings.moreTemplate ?? "", { n: hidden }))}</p>`
    : "";
  return `<div class="proof-block"><h3>${esc(settings.title)}</h3><p class="proof-intro">${esc(settings.intro)}</p>`
    + `<div class="proof-gallery" role="group" aria-label="${esc(settings.title)}">${proof.thumbs.map(figure).join("")}</div>`
    + `${more}</div>`;
}

// A check mark stands beside a confirmed checksum; a checksum that did not hold gets a warning sign instead.
function renderIntegrityCard(view) {
  if (view.integrity.length === 0) return "";
  const [first, ...rest] = view.integrity;
  const warn = Boolean(view.checksumWarning) && first === view.checksumWarning;
  const details = rest.length > 0 ? `<details><summary>${TEXT.howWeChecked}</summary>${list(rest)}</details>` : "";
  return `<section class="card integrity-card${warn ? " integrity-warn" : ""}">`
    + `<h2><span class="shield" aria-hidden="true">${warn ? "!" : "&#10003;"}</span>${esc(first)}</h2>${details}</section>`;
}

export function renderLimitationsCard(view) {
  if (view.limitations.length === 0) return "";
  return `<section class="card"><h2>${TEXT.limitationsHeading}</h2>${list(view.limitations)}</section>`;
}

export function renderExportCard(view, manifest) {
  const items = view.exportPreview.length > 0 ? view.exportPreview : manifest.exportProduces ?? [];
  return `<section class="card export-card"><div class="step-label">${TEXT.exportStep}</div>`
    + `<h2>${TEXT.exportHeading}</h2><p class="hint">${TEXT.exportHint}</p>${list(items)}`
    + `<div class="actions">${button("export-btn", "btn-gold", TEXT.exportButton)}${resetButton(TEXT.anotherFile)}</div>`
    + `</section>`;
}

export function renderPreview(state, manifest) {
  const view = state.preview;
  const main = `<section class="card"><div class="step-label">${TEXT.previewStep}</div>`
    + `<h2>${TEXT.previewHeading}</h2><p class="headline">${esc(view.headline)}</p>`
    + renderTallies(view.tallies)
    + view.sections.map(renderSection).join("")
    + renderVisualProof(state.proof, manifest)
    + `<div class="actions">${resetButton(TEXT.anotherFile)}</div></section>`;
  return renderIntegrityCard(view) + main + renderLimitationsCard(view) + renderExportCard(view, manifest);
}

// The banner claims the original untouched only when the export's checksum did not say otherwise.
export function renderDone(state) {
  const banner = state.exportWarning
    ? `<div class="done-banner">${TEXT.doneBannerChecked}</div><p class="done-warning" role="alert">${esc(state.exportWarning)}</p>`
    : `<div class="done-banner">${TEXT.doneBanner}</div>`;
  const reveal = state.revealMessage
    ? `<p class="drop-msg warn" role="status">${esc(state.revealMessage)}</p>`
    : "";
  return `<section class="card">${banner}`
    + `<p class="hint">${TEXT.doneHint}<br><strong>${esc(state.exportDir)}</strong></p>`
    + `<div class="actions">${button("reveal-btn", "btn-primary", TEXT.revealButton)}${resetButton(TEXT.anotherFile)}</div>`
    + `${reveal}</section>`;
}

export function renderError(state) {
  const friendly = state.preview?.friendlyError;
  const block = (title, why, reassurance) => `<div class="friendly-error" role="alert"><h2>${esc(title)}</h2>`
    + `<p>${esc(why)}</p><p><strong>${esc(reassurance)}</strong></p></div>`;
  if (friendly) {
    return `<section class="card">${block(friendly.title, friendly.why, friendly.reassurance)}`
      + `<div class="actions">${resetButton(TEXT.tryAnother)}</div></section>`;
  }
  return `<section class="card">${block(TEXT.genericTitle, state.errorMessage ?? TEXT.genericMessage, REASSURANCE)}`
    + `<div class="actions">${resetButton(TEXT.startOver)}</div></section>`;
}

const SCREENS = {
  idle: renderChooser,
  chosen: renderChooser,
  scanning: renderWorking,
  preview: renderPreview,
  exporting: renderWorking,
  done: renderDone,
  error: renderError,
};

// The main element names the phase it shows, so an automated session can wait for a screen.
export function renderApp(state, manifest) {
  const screen = (SCREENS[state.phase] ?? renderChooser)(state, manifest);
  return `${renderHeader(manifest)}<main data-phase="${esc(state.phase)}">${screen}</main>${renderFooter(manifest)}`;
}
