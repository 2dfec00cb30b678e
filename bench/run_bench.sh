#!/usr/bin/env bash
# The whole recovery run, timed by hand (not a test): wall time and peak memory (GNU time -v) of tarnwick-gui
# over the real corpus and over one generated .pub of a few hundred MB (one large picture, drawn on its page in
# the layout PDF), each against reading and hashing the same bytes with sha256sum. A run reads every file three
# times (digest, recovery, digest), so a time ratio near 3 means the recovery itself costs little beyond reading.
# The memory ratio is the run's peak against the input's size: the large picture is held once as a picture and
# once more inside the PDF, so about 2 means no other copy of it was made.
#   bench/run_bench.sh [large picture bytes, default 300000000]
set -euo pipefail
cd "$(dirname "$0")/.."
large_bytes=${1:-300000000}
tools/install-deps.sh build
command -v /usr/bin/time >/dev/null || { echo "needs GNU time (/usr/bin/time)" >&2; exit 1; }
cmake -S . -B build-run-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTW_TESTS=OFF >/dev/null
cmake --build build-run-bench --target tarnwick-gui make-sample >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
gui=build-run-bench/desktop/tarnwick-gui

# measure <label> <command...>: prints "seconds peak_kib" for the command, keeping its own output out of sight.
measure() {
  local label=$1; shift
  /usr/bin/time -v -o "$work/$label.time" "$@" >/dev/null 2>"$work/$label.err" || true
  local wall rss
  wall=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$work/$label.time")
  rss=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/$label.time")
  # m:ss.ss or h:mm:ss to seconds
  echo "$wall" | awk -F: -v rss="$rss" '{ s = 0; for (i = 1; i <= NF; i++) s = s * 60 + $i; printf "%.3f %s\n", s, rss }'
}

compare() {
  local name=$1 bytes=$2 ours=$3 reference=$4
  read -r t1 m1 <<<"$ours"
  read -r t2 m2 <<<"$reference"
  awk -v n="$name" -v b="$bytes" -v t1="$t1" -v m1="$m1" -v t2="$t2" -v m2="$m2" 'BEGIN {
    printf "%-28s %8.1f MB  tarnwick %7.3f s %8d KiB peak | sha256sum %7.3f s %8d KiB peak | time ratio %.2f | memory ratio %.2f\n",
           n, b / 1e6, t1, m1, t2, m2, (t2 > 0 ? t1 / t2 : 0), (b > 0 ? m1 * 1024 / b : 0) }'
}

corpus=$(cd .. && pwd)/shared/corpus
if [ -d "$corpus" ]; then
  mkdir -p "$work/corpus"
  find "$corpus" -type f -iname '*.pub' -exec ln -s {} "$work/corpus/" \;
  bytes=$(find -L "$work/corpus" -type f -exec cat {} + | wc -c)
  ours=$(measure corpus "$gui" --tarnwick-run --input "$work/corpus" --report "$work/corpus-report.json" \
         --export-dir "$work/corpus-out" --extract-text)
  ref=$(measure corpus-sha find -L "$work/corpus" -type f -exec sha256sum {} +)
  compare "corpus folder ($(ls "$work/corpus" | wc -l) files)" "$bytes" "$ours" "$ref"
else
  echo "no corpus at $corpus; skipped"
fi

mkdir -p "$work/large"
build-run-bench/tools/make-sample "$work/large/large.pub" "$large_bytes" >/dev/null
bytes=$(stat -c %s "$work/large/large.pub")
ours=$(measure large "$gui" --tarnwick-run --input "$work/large/large.pub" --report "$work/large-report.json" \
       --export-dir "$work/large-out")
ref=$(measure large-sha sha256sum "$work/large/large.pub")
compare "generated .pub, one picture" "$bytes" "$ours" "$ref"
grep -o '"status": "[a-z]*"' "$work/large-report.json" | head -1
if command -v pdfimages >/dev/null; then
  echo "pictures drawn in the large PDF:"
  pdfimages -list "$work/large-out/large.pdf" | tail -n +3
fi
