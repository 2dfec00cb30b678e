#!/usr/bin/python3
"""One session in the real window, driven as a person would: the mouse, the keyboard and what is on the screen.

    session.py <tarnwick-gui> <make-sample> <tw-drag-source> <folder for the screenshots>

Runs inside an X server (run.sh starts one with xvfb-run). The window's test switch (TARNWICK_TEST_HOOKS=1)
writes the page's console to standard output; the session reads it to prove that nothing was refused by the
security policy and that no script error happened. Screens are recognised by their text, read back from
screenshots with tesseract, and buttons are clicked where their label is seen; run.sh has the window render with
the tests' own font set, so the same pixels are read on every machine. Every wait is for a state, with a time
limit, and a wait for text that times out says what was read instead; nothing relies on a fixed sleep alone."""

import bisect
import hashlib
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
from pathlib import Path
from typing import NamedTuple

HERE = Path(__file__).resolve().parent
WINDOW_NAME = "^Tarnwick$"
WAIT = 90  # seconds for any one state; the sanitizer build under a loaded machine is slow to start


class Failure(Exception):
    pass


def run(*args, **kwargs):
    return subprocess.run(list(args), check=True, capture_output=True, text=True, **kwargs).stdout


def sha256(path):
    digest = hashlib.sha256()
    with open(path, "rb") as f:
        for chunk in iter(lambda: f.read(1 << 20), b""):
            digest.update(chunk)
    return digest.hexdigest()


def wait_for(what, probe, timeout=WAIT, every=0.25, instead=None):
    """Calls probe until it gives something true, and returns that; fails after timeout seconds, saying what was
    seen instead when instead is given."""
    deadline = time.monotonic() + timeout
    while True:
        found = probe()
        if found:
            return found
        if time.monotonic() > deadline:
            raise Failure(f"timed out waiting for {what}" + (f"; {instead()}" if instead else ""))
        time.sleep(every)


def normalise(word):
    return re.sub(r"[^\w']", "", word.replace("’", "'")).lower()


class Word(NamedTuple):
    text: str  # as read
    key: str  # as compared: normalised
    x: int  # its centre, in window coordinates
    y: int
    line: tuple  # tesseract's block, paragraph and line


class Window:
    """The running program and its one window, seen through screenshots and driven through xdotool."""

    def __init__(self, gui, work, shots):
        self.work = work
        self.shots = shots
        self.out = work / "stdout.log"
        self.err = work / "stderr.log"
        env = dict(os.environ)
        env.update({
            "NO_AT_BRIDGE": "1",
            "TARNWICK_TEST_HOOKS": "1",
            "XDG_DATA_HOME": str(work / "data"),
            "XDG_CONFIG_HOME": str(work / "config"),
            "XDG_CACHE_HOME": str(work / "cache"),
            # "Show me the folder" starts the desktop's opener; this one only notes what it was asked to open.
            "PATH": f"{work / 'bin'}:{env.get('PATH', '/usr/bin:/bin')}",
            "ASAN_OPTIONS": (env.get("ASAN_OPTIONS", "") + ":detect_leaks=0:verify_asan_link_order=0").lstrip(":"),
        })
        self.opened = work / "opened.txt"
        (work / "bin").mkdir()
        opener = work / "bin" / "xdg-open"
        opener.write_text(f'#!/bin/sh\nprintf "%s\\n" "$@" >> "{self.opened}"\n')
        opener.chmod(0o755)
        self.process = subprocess.Popen(["stdbuf", "-oL", "-eL", str(gui)], env=env, cwd=work,
                                        stdout=self.out.open("w"), stderr=self.err.open("w"))
        self.last_read = {}  # how the latest screenshot was read: each reading's name and its words
        self.id = wait_for("the window", lambda: self.search(WINDOW_NAME))

    def search(self, name):
        if self.process.poll() is not None:
            raise Failure(f"the program ended with code {self.process.returncode}")
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", name], capture_output=True, text=True)
        ids = found.stdout.split()
        return ids[0] if ids else None

    def close(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=20)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()

    # Seeing.
    def screenshot(self, path=None):
        path = path or self.work / "now.png"
        run("import", "-window", self.id, str(path))
        return path

    def readings(self):
        """The words on screen now, read in up to three ways, each tried only when the ones before did not give
        what is looked for: as shown, since small grey text reads best as it is; at twice the size, since light
        text on a dark button reads best larger; and at twice the size as sparse text, which finds words wherever
        they stand, since tesseract's analysis of the whole window's layout can leave a coloured button out."""
        self.last_read = {}
        shot = self.screenshot()
        yield self._read("as shown", shot, 1)
        larger = self.work / "now-2x.png"
        run("convert", str(shot), "-resize", "200%", str(larger))
        yield self._read("at twice the size", larger, 2)
        yield self._read("at twice the size, as sparse text", larger, 2, "--psm", "11")

    def _read(self, name, png, scale, *options):
        tsv = run("tesseract", str(png), "-", *options, "tsv", env={**os.environ, "OMP_THREAD_LIMIT": "1"})
        words = []
        for line in tsv.splitlines()[1:]:
            cols = line.split("\t")
            if len(cols) == 12 and normalise(cols[11]):
                left, top, width, height = map(int, cols[6:10])
                words.append(Word(cols[11], normalise(cols[11]), (left + width // 2) // scale,
                                  (top + height // 2) // scale, tuple(cols[2:5])))
        self.last_read[name] = words
        return words

    @staticmethod
    def _locate(words, text):
        """The word where the text begins in the reading, or None. Words are compared joined, without the spaces
        between them, since tesseract reads tightly set words as one ("Export toafolder") and a path as one."""
        wanted = "".join(normalise(w) for w in text.split())
        starts, joined = [], ""
        for word in words:
            starts.append(len(joined))
            joined += word.key
        at = joined.find(wanted) if wanted else -1
        return words[bisect.bisect_right(starts, at) - 1] if at >= 0 else None

    def find(self, phrase):
        """The centre of the word where the phrase begins on screen, or None."""
        for words in self.readings():
            word = self._locate(words, phrase)
            if word:
                return word.x, word.y
        return None

    def shows(self, text):
        """Whether the text stands on screen."""
        return any(self._locate(words, text) for words in self.readings())

    def what_was_read(self):
        """The latest reading as text, line by line, for a failure to explain itself."""
        parts = []
        for name, words in self.last_read.items():
            lines = {}
            for w in words:
                lines.setdefault(w.line, []).append(w.text)
            parts.append(f"read {name}:\n" + "\n".join("  " + " ".join(line) for line in lines.values()))
        return "\n".join(parts) if parts else "nothing was read"

    def read_instead(self):
        first = list(self.last_read.values())[:1]
        seen = " ".join(w.text for words in first for w in words)
        if len(seen) > 400:
            seen = seen[:400] + " …"
        return f"the screen read instead: “{seen}” (every reading beside failure.png, in failure-reading.txt)"

    def wait_shown(self, text, timeout=WAIT):
        wait_for(f"“{text}” on screen", lambda: self.shows(text), timeout=timeout, instead=self.read_instead)

    def wait_text(self, phrase, timeout=WAIT):
        return wait_for(f"“{phrase}” on screen", lambda: self.find(phrase), timeout=timeout,
                        instead=self.read_instead)

    def shot(self, name):
        path = self.shots / f"{name}.png"
        self.screenshot(path)
        print(f"screenshot {path}")
        return path

    def console(self):
        return self.out.read_text(errors="replace") + self.err.read_text(errors="replace")

    # Acting.
    def click_at(self, x, y):
        run("xdotool", "mousemove", "--window", self.id, str(x), str(y), "click", "1")

    def scroll_to(self, phrase, timeout=WAIT):
        """Scrolls down until the phrase is on screen, and gives its place."""
        def seen():
            where = self.find(phrase)
            if not where:
                self.scroll(+1)
            return where
        return wait_for(f"“{phrase}” when scrolling down", seen, timeout=timeout, instead=self.read_instead)

    def click_text(self, phrase, timeout=WAIT):
        """Clicks the phrase where it is seen, scrolling down to it when it is below the fold."""
        self.click_at(*self.scroll_to(phrase, timeout))

    def scroll(self, direction, times=6):
        run("xdotool", "mousemove", "--window", self.id, "480", "400",
            "click", "--repeat", str(times), "--delay", "30", "5" if direction > 0 else "4")

    def scroll_to_top(self):
        self.scroll(-1, times=30)

    def focus(self):
        run("xdotool", "windowfocus", "--sync", self.id)


def choose_in_dialog(window, title, path):
    """Types a path into the native file or folder dialog, as a person who knows the path would."""
    dialog = wait_for(f"the “{title}” dialog", lambda: window.search(f"^{title}$"))
    run("xdotool", "windowfocus", "--sync", dialog)
    # The dialog opens on its list of recent files, where a typed location is not taken; Alt+Home goes to a
    # folder first, as a person would by clicking Home.
    run("xdotool", "key", "alt+Home")
    time.sleep(0.3)
    run("xdotool", "key", "ctrl+l")
    time.sleep(0.3)  # the location entry appears; typing into it before then loses letters
    run("xdotool", "key", "ctrl+a")
    run("xdotool", "type", "--delay", "25", str(path))
    run("xdotool", "key", "Return")
    wait_for(f"the “{title}” dialog to close", lambda: not window.search(f"^{title}$"))


def drag_onto_zone(window, drag_source, paths, zone_text, expect, shot=None):
    """Drags from a small drag source (a stand-in for a file manager) onto the drop zone, found by its text, and
    waits until the text expect is on screen; the source stays open until then, since the window asks it for
    the dropped data after the button is released. With no paths the source offers plain text, as when someone
    drags a few words from an editor."""
    offer = [str(p) for p in paths] if paths else ["--text", "just some words"]
    source = subprocess.Popen([str(drag_source), *offer])
    try:
        source_id = wait_for("the drag source", lambda: window.search("^tw-drag-source$"))
        zx, zy = window.wait_text(zone_text)
        origin = dict(line.split("=", 1) for line in run("xdotool", "getwindowgeometry", "--shell", window.id).split())
        tx, ty = int(origin["X"]) + zx, int(origin["Y"]) + zy
        run("xdotool", "mousemove", "--window", source_id, "100", "60", "mousedown", "1")
        # The toolkit starts a drag only once the pointer has moved a little with the button held down.
        for step in range(1, 13):
            run("xdotool", "mousemove", str(100 + (tx - 100) * step // 12), str(60 + (ty - 60) * step // 12))
            time.sleep(0.05)
        time.sleep(0.5)  # lets the last motion reach the page before the picture is taken
        if shot:
            window.shot(shot)
            # Taking the picture holds the X server for a moment; one more motion brings the drag back to life.
            run("xdotool", "mousemove", str(tx + 3), str(ty + 2))
            time.sleep(0.5)
        run("xdotool", "mouseup", "1")
        window.wait_shown(expect)
    finally:
        source.terminate()
        source.wait()


def shown_path(path):
    """The end of a path as it can be read back from the screen (the scratch folder's random name may not be)."""
    return f"{path.parent.name}/{path.name}"


def scenario(gui, make_sample, drag_source, shots):
    work = Path(tempfile.mkdtemp(prefix="tw-e2e-"))
    inputs = work / "in"
    inputs.mkdir()
    sample = inputs / "flyer.pub"
    run(str(make_sample), str(sample))
    not_publisher = inputs / "holiday-photo.pub"
    not_publisher.write_bytes(b"\xff\xd8\xff\xe0 this is a renamed photograph, not a Publisher document " * 4)
    # Over the engine's input cap and mostly a hole on disk: reading it keeps the working screen up for seconds.
    oversized = inputs / "oversized.pub"
    with open(oversized, "wb") as f:
        f.truncate(1024 * 1024 * 1024)
    digests = {p: sha256(p) for p in (sample, not_publisher)}
    export = work / "exported here"

    window = Window(gui, work, shots)
    try:
        window.wait_text("Choose your Publisher file")
        window.wait_text("Drag one in")
        window.shot("01-chooser")

        # A drop of something that is not a file, then the sample by drag and drop.
        drag_onto_zone(window, drag_source, [], "Drag one in", "Nothing came through with that drop")
        window.shot("02-chooser-nothing-came-through")
        drag_onto_zone(window, drag_source, [sample], "Drag one in", shown_path(sample), shot="03-chooser-drag-over")
        window.shot("04-chooser-dropped")

        # The preview, with the pictures shown as thumbnails.
        window.click_text("See what's recoverable")
        window.wait_text("Here's what's in your file")
        wait_for("the thumbnails on the console", lambda: "[preview] visual proof: 2/2 thumbnails" in window.console())
        window.shot("05-preview-top")
        window.scroll(+1, times=5)
        window.scroll_to("Your pictures")
        window.shot("06-preview-pictures")
        window.scroll_to("Export your recovered data")
        window.scroll(+1, times=10)
        window.shot("07-preview-export")
        window.click_text("Export to a")

        # The export into a folder typed into the folder dialog.
        export.mkdir()
        choose_in_dialog(window, "Choose a folder", export)
        window.wait_text("Your recovered data was written to")
        window.shot("08-done")
        written = sorted(p.name for p in export.iterdir())
        for name in ("flyer.pdf", "flyer.rtf", "flyer.docx", "flyer.txt", "flyer-img01.png", "flyer-img02.jpg"):
            if name not in written:
                raise Failure(f"{name} is not in the export folder: {written}")
        if sha256(sample) != digests[sample]:
            raise Failure("the source file changed")
        window.click_text("Show me the")
        wait_for("the folder to be opened", lambda: window.opened.exists() and window.opened.read_text().strip())
        if window.opened.read_text().strip() != str(export):
            raise Failure(f"the opener was asked for {window.opened.read_text()!r}, not {export}")

        # Start over, then a file that is not a Publisher document, chosen with the file dialog.
        window.click_text("Preview another")
        window.wait_text("Drag one in")
        window.click_text("Drag one in")
        choose_in_dialog(window, "Open", not_publisher)
        window.wait_shown(shown_path(not_publisher))
        window.click_text("See what's recoverable")
        window.wait_text("I can't open this one yet")
        window.shot("09-error-not-publisher")
        if sha256(not_publisher) != digests[not_publisher]:
            raise Failure("the file that is not a Publisher document changed")

        # A file large enough that the working screen stays up long enough to be seen.
        window.click_text("Try a different")
        window.wait_text("Drag one in")
        drag_onto_zone(window, drag_source, [oversized], "Drag one in", shown_path(oversized))
        window.click_text("See what's recoverable")
        window.wait_text("Reading your file", timeout=20)
        window.shot("10-working")
        window.wait_text("I can't open this one yet", timeout=180)
        window.click_text("Try a different")
        window.wait_text("Drag one in")
        window.shot("11-chooser-again")

        console = window.console()
        refusals = re.findall(r".*(?:CONSOLE [A-Z ]*(?:ERROR|WARN)|Refused to|Content Security Policy).*", console)
        if refusals:
            raise Failure("the console shows refusals or script errors:\n" + "\n".join(refusals))
        sanitizer = re.findall(r".*(?:runtime error|AddressSanitizer).*", window.err.read_text(errors="replace"))
        if sanitizer:
            raise Failure("a sanitizer reported:\n" + "\n".join(sanitizer[:10]))
    except Failure:
        (shots / "failure-reading.txt").write_text(window.what_was_read() + "\n")
        window.shot("failure")
        print("--- standard output", window.out.read_text(errors="replace")[-4000:], sep="\n")
        print("--- standard error", window.err.read_text(errors="replace")[-4000:], sep="\n")
        raise
    finally:
        window.close()
        shutil.rmtree(work, ignore_errors=True)


def main():
    # The program runs in a scratch folder, so relative paths are made absolute first.
    gui, make_sample, drag_source, shots = (Path(a).resolve() for a in sys.argv[1:5])
    shots.mkdir(parents=True, exist_ok=True)
    for earlier in ("failure.png", "failure-reading.txt"):  # an earlier run's failure would mislead
        (shots / earlier).unlink(missing_ok=True)
    try:
        scenario(gui, make_sample, drag_source, shots)
    except Failure as failure:
        print(f"FAILED: {failure}")
        return 1
    print(f"the session passed; screenshots in {shots}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
