// The view model: what a run's answer becomes on screen. Pure functions of the RunResult and the manifest.

import { baseName } from "./text.js";

// Said wherever the page tells the user their original is unchanged.
export const REASSURANCE = "Your original file is exactly as it was — nothing has been changed.";

const TEXT = {
  failureTitle: "Sorry — I can't open this one yet, and don't worry, I haven't touched your original.",
  notPublisher: "This file doesn't look like a Publisher document inside — it may have been renamed, truncated, or saved by a much older version.",
  oldPublisher: "This file was saved by Publisher 97/98, an early version this build doesn't read yet.",
  unexpected: "The file didn't read the way a Publisher file normally does, so rather than guess, the scan stopped.",
  sectionTitle: "What's inside",
  pagesUndetermined: "Number of pages: not determined — this file format records internal page structures (a master/background page and unused template pages) without marking which are the pages you see, so we don't report a page total rather than show you a number we can't stand behind",
  noImages: "No embedded photos/images were found in this file",
  notDetermined: "not determined",
};

const plural = (n, one, many) => (n === 1 ? one : many);
const isNumber = (v) => typeof v === "number" && Number.isFinite(v);
const texts = (list) => (Array.isArray(list) ? list.filter((t) => typeof t === "string") : []);

export function classifyFailure(text) {
  const lower = String(text ?? "").toLowerCase();
  if (lower.includes("too short") || lower.includes("not a supported")) return TEXT.notPublisher;
  if (lower.includes("97") || lower.includes("98")) return TEXT.oldPublisher;
  return TEXT.unexpected;
}

const short = (digest) => String(digest ?? "").slice(0, 12);

// The checksum record took its checked form (a file whose digest was taken before the run).
function integrityChecked(result) {
  const check = result?.integrity;
  return Boolean(check) && typeof check === "object" && typeof check.skipped !== "string";
}

export function integrityLine(result) {
  if (!integrityChecked(result)) return null;
  const { before, after, verified } = result.integrity;
  if (verified === true) {
    return `Your original is untouched — checksum verified (SHA-256 ${short(before)}… identical before and after the scan).`;
  }
  return `Heads-up: the file's checksum changed during the scan (before ${short(before)}…, after ${short(after)}…). Please tell us — this should never happen.`;
}

// The warning sentence when the run checked the original and could not confirm it unchanged; null otherwise.
// Wherever the page would say the original is untouched, this sentence stands instead.
export function checksumWarning(result) {
  return integrityChecked(result) && result.integrity.verified !== true ? integrityLine(result) : null;
}

function failureView(why, integrity) {
  return {
    ok: false,
    headline: "",
    tallies: [],
    sections: [],
    integrity: texts(integrity),
    limitations: [],
    exportPreview: [],
    artefactPaths: [],
    friendlyError: { title: TEXT.failureTitle, why, reassurance: REASSURANCE },
  };
}

function tallies(pages, stories, images) {
  const pageTally = pages === null
    ? { label: "pages", value: TEXT.notDetermined, tone: "neutral" }
    : { label: plural(pages, "page", "pages"), value: pages, tone: "ok" };
  return [
    pageTally,
    { label: plural(stories, "text story", "text stories"), value: stories, tone: "ok" },
    { label: plural(images, "image", "images"), value: images, tone: images > 0 ? "ok" : "neutral" },
  ];
}

function sectionItems(format, pages, stories, images) {
  const items = [];
  if (typeof format === "string" && format !== "") items.push(`Recognised as: ${format}`);
  items.push(pages === null ? TEXT.pagesUndetermined : `${pages} page${plural(pages, "", "s")} recovered`);
  items.push(`${stories} text stor${plural(stories, "y", "ies")} recovered`);
  items.push(images > 0 ? `${images} embedded image${plural(images, "", "s")} recovered` : TEXT.noImages);
  return items;
}

// With no page total the headline leaves the pages out: the tally and the section say why.
function headline(recovered, unread, pages, stories, images) {
  const subject = recovered.length === 1
    ? `“${baseName(recovered[0].source_path ?? "")}”`
    : `${recovered.length} files`;
  const parts = [];
  if (pages !== null) parts.push(`${pages} page${plural(pages, "", "s")}`);
  parts.push(`${stories} text stor${plural(stories, "y", "ies")}`);
  parts.push(`${images} image${plural(images, "", "s")}`);
  let line = `Read ${subject}: ${parts.join(", ")}.`;
  if (unread > 0) line += ` ${unread} file(s) could not be read — details below.`;
  return line;
}

export function buildPublisherView(report, result) {
  const files = Array.isArray(report?.files) ? report.files.filter((f) => f && typeof f === "object") : [];
  if (files.length === 0) {
    return failureView(classifyFailure(`${result?.stderr ?? ""}${result?.stdout ?? ""}`), []);
  }
  const recovered = files.filter((f) => f.status === "recovered");
  if (recovered.length === 0) {
    const error = typeof files[0].error === "string" ? files[0].error : "";
    return failureView(classifyFailure(error), files[0].integrity_notes);
  }

  const counted = recovered.filter((f) => isNumber(f.pages_recovered));
  const pages = counted.length === 0 ? null : counted.reduce((sum, f) => sum + f.pages_recovered, 0);
  const sum = (key) => recovered.reduce((total, f) => total + (isNumber(f[key]) ? f[key] : 0), 0);
  const stories = sum("text_frames_recovered");
  const images = sum("images_recovered");
  const artefactPaths = recovered.flatMap((f) => texts(f.export_paths));

  return {
    ok: true,
    headline: headline(recovered, files.length - recovered.length, pages, stories, images),
    tallies: tallies(pages, stories, images),
    sections: [{ title: TEXT.sectionTitle, kind: "stats", items: sectionItems(recovered[0].format, pages, stories, images) }],
    integrity: recovered.flatMap((f) => texts(f.integrity_notes)),
    limitations: recovered.flatMap((f) => texts(f.limitations)),
    exportPreview: artefactPaths.map(baseName),
    artefactPaths,
  };
}

export function buildPreviewView(result, manifest) {
  let report = null;
  const text = typeof result?.reportJson === "string" ? result.reportJson.trim() : "";
  if (text !== "") {
    try {
      report = JSON.parse(text);
    } catch {
      report = null;
    }
  }
  const view = buildPublisherView(report, result);
  const line = integrityLine(result);
  if (line) view.integrity.unshift(line);
  const warning = checksumWarning(result);
  if (warning && view.friendlyError) view.friendlyError.reassurance = warning;
  for (const limitation of texts(manifest?.limitations)) {
    if (!view.limitations.includes(limitation)) view.limitations.push(limitation);
  }
  view.checksumWarning = warning;
  return view;
}
