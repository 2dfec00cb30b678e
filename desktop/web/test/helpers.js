// Test helpers: the real manifest, the recorded run answers, a fake of the few DOM calls the page makes, and a
// fake window that records every message the page sends and answers as scripted.

import { readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));

export const manifest = JSON.parse(readFileSync(join(here, "../../product.json"), "utf8"));
export const readResult = (name) => JSON.parse(readFileSync(join(here, "data", `${name}.json`), "utf8"));
export const readWebFile = (name) => readFileSync(join(here, "..", name), "utf8");

const ENTITIES = { amp: "&", lt: "<", gt: ">", quot: '"', middot: "·", nbsp: "\u00a0" };
export function decodeEntities(text) {
  return text.replace(/&(#\d+|[a-z]+);/g, (whole, name) =>
    name.startsWith("#") ? String.fromCodePoint(Number(name.slice(1))) : ENTITIES[name] ?? whole);
}

// The text a person reads: markup removed, entities decoded, white space as written.
export const textOf = (html) => decodeEntities(html.replace(/<[^>]*>/g, ""));
// The text of the screen alone: the main element, without header and footer.
export const screenTextOf = (html) => textOf(html.slice(html.indexOf("<main"), html.indexOf("</main>")));

// Every start tag of the markup with its attributes. Throws on an attribute value that is not in double quotes,
// so a test that parses markup also proves no value can end its attribute early.
export function parseTags(html) {
  const tags = [];
  const tagPattern = /<([a-zA-Z][\w-]*)((?:[^>"]|"[^"]*")*)>/g;
  for (const [, name, rest] of html.matchAll(tagPattern)) {
    const attrs = {};
    const attrPattern = /\s*([^\s=/>]+)(?:=("[^"]*"|\S+))?/gy;
    let match;
    let at = 0;
    while (at < rest.length && (match = attrPattern.exec(rest)) && match[0] !== "") {
      at = attrPattern.lastIndex;
      const [, key, value] = match;
      if (value !== undefined && !value.startsWith('"')) throw new Error(`unquoted attribute ${key}=${value} in <${name}>`);
      attrs[key] = value === undefined ? "" : decodeEntities(value.slice(1, -1));
    }
    if (rest.slice(at).trim() !== "" && rest.slice(at).trim() !== "/") throw new Error(`unparsed text in <${name}${rest}>`);
    tags.push({ name: name.toLowerCase(), attrs });
  }
  return tags;
}

class FakeClassList {
  constructor(element) { this.element = element; }
  get names() { return (this.element.attrs.class ?? "").split(/\s+/).filter(Boolean); }
  contains(name) { return this.names.includes(name); }
  add(name) { if (!this.contains(name)) this.element.attrs.class = [...this.names, name].join(" "); }
  remove(name) { this.element.attrs.class = this.names.filter((n) => n !== name).join(" "); }
}

export class FakeElement {
  constructor(tag, attrs, owner) {
    this.tag = tag;
    this.attrs = attrs;
    this.owner = owner;
    this.listeners = {};
    this.classList = new FakeClassList(this);
  }
  get id() { return this.attrs.id; }
  getAttribute(name) { return this.attrs[name] ?? null; }
  hasAttribute(name) { return name in this.attrs; }
  setAttribute(name, value) { this.attrs[name] = String(value); }
  removeAttribute(name) { delete this.attrs[name]; }
  addEventListener(type, listener) { (this.listeners[type] ??= []).push(listener); }
  focus() { this.owner.focused = this; }
  // Runs the listeners as the browser would and resolves when every flow they started has settled.
  async fire(type, init = {}) {
    const event = {
      type,
      defaultPrevented: false,
      propagationStopped: false,
      preventDefault() { this.defaultPrevented = true; },
      stopPropagation() { this.propagationStopped = true; },
      ...init,
    };
    await Promise.all((this.listeners[type] ?? []).map((listener) => listener(event)));
    return event;
  }
}

// The app element: markup in, elements with an id out.
export class FakeApp {
  constructor() {
    this.html = "";
    this.elements = [];
    this.focused = null;
    this.renders = 0;
  }
  set innerHTML(html) {
    this.html = html;
    this.renders += 1;
    this.elements = parseTags(html).filter((t) => t.attrs.id).map((t) => new FakeElement(t.name, t.attrs, this));
  }
  get innerHTML() { return this.html; }
  get text() { return textOf(this.html); }
  // The text of the current screen alone, without the header and the footer.
  get screenText() { return screenTextOf(this.html); }
  get phase() { return parseTags(this.html).find((t) => t.name === "main")?.attrs["data-phase"]; }
  querySelectorAll(selector) {
    if (!selector.startsWith("#")) throw new Error(`the page should select by id only: ${selector}`);
    return this.elements.filter((e) => e.id === selector.slice(1));
  }
  querySelector(selector) { return this.querySelectorAll(selector)[0] ?? null; }
}

// A fake of the window's message handler. answers maps a command name to a function of the args that returns
// the value (or a promise of it) or throws the plain refusal text. Unscripted commands are refused.
export function fakeWindow(answers = {}) {
  const calls = [];
  const post = async (message) => {
    calls.push(message);
    const answer = answers[message.cmd];
    if (!answer) return JSON.stringify({ ok: false, error: `no answer scripted for ${message.cmd}` });
    try {
      const value = await answer(message.args);
      return JSON.stringify({ ok: true, value: value ?? null });
    } catch (error) {
      return JSON.stringify({ ok: false, error: String(error) });
    }
  };
  return { post, calls, commands: () => calls.map((c) => c.cmd) };
}

// A promise with its resolve function outside, for answers the test releases by hand.
export function deferred() {
  let resolve;
  const promise = new Promise((r) => { resolve = r; });
  return { promise, resolve };
}

// Lets every pending promise callback run.
export const settle = () => new Promise((resolve) => setImmediate(resolve));

export function recordingLogger() {
  const lines = { log: [], warn: [], error: [] };
  return {
    lines,
    log: (...a) => lines.log.push(a.join(" ")),
    warn: (...a) => lines.warn.push(a.join(" ")),
    error: (...a) => lines.error.push(a.join(" ")),
  };
}
