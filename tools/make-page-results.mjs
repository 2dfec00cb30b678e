// Regenerates the RunResult answers that the page's view-model tests read (desktop/web/test/data), from real
// runs of the command-line mode:
//   node tools/make-page-results.mjs build/desktop/tarnwick-gui build/tools/make-sample
// Each file is what the window's run command answers for a preview: the report's text, the run's message and
// the checksum record, here taken with sha256sum the way the window takes it around the run.
import { execFileSync, spawnSync } from "node:child_process";
import { mkdirSync, mkdtempSync, writeFileSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, dirname, resolve } from "node:path";
import { fileURLToPath } from "node:url";

const [gui, makeSample] = process.argv.slice(2).map((p) => resolve(p));
const data = join(dirname(fileURLToPath(import.meta.url)), "../desktop/web/test/data");
const work = mkdtempSync(join(tmpdir(), "tw-page-data-"));
const sha = (path) => execFileSync("sha256sum", [path], { cwd: work }).toString().slice(0, 64);

mkdirSync(join(work, "in"));
execFileSync(makeSample, ["in/sample.pub"], { cwd: work });
writeFileSync(join(work, "in/x.pub"), "abcdef");
writeFileSync(join(work, "in/old.pub"), "NOT A PUBLISHER DOCUMENT AT ALL");

for (const [name, input] of [["recovered", "in/sample.pub"], ["failed", "in/x.pub"], ["unsupported", "in/old.pub"]]) {
  // A fresh staging folder each time, as the window makes it, so a run that wrote no report cannot be read as the
  // report of the one before.
  rmSync(join(work, "staging"), { recursive: true, force: true });
  const before = sha(input);
  const run = spawnSync(gui, ["--tarnwick-run", "--input", input, "--report", "staging/recovery-report.json",
    "--export-dir", "staging/exports", "--extract-text", "--preview"], { cwd: work });
  const after = sha(input);
  const result = {
    exitCode: run.status,
    reportJson: readFileSync(join(work, "staging/recovery-report.json"), "utf8"),
    stderr: run.stderr.toString().replace(/\n$/, ""),
    stdout: "",
    exportDir: "",
    integrity: { algorithm: "SHA-256", before, after, verified: before === after },
  };
  writeFileSync(join(data, `${name}.json`), `${JSON.stringify(result, null, 2)}\n`);
}
rmSync(work, { recursive: true, force: true });
