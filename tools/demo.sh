#!/usr/bin/env bash
# Installs what building needs, builds tarnwick-gui (Release, no tests), writes a small sample .pub with the
# project's own writer, recovers it through the command line and shows where everything went.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
tools/install-deps.sh build
cmake -S . -B build-demo -G Ninja -DCMAKE_BUILD_TYPE=Release -DTW_TESTS=OFF >/dev/null
cmake --build build-demo --target tarnwick-gui make-sample

demo="$root/build-demo/demo"
rm -rf "$demo"   # this script's own output folder from an earlier run
mkdir -p "$demo/input"
build-demo/tools/make-sample "$demo/input/sample.pub"

set +e
build-demo/desktop/tarnwick-gui --tarnwick-run --input "$demo/input" --report "$demo/recovery-report.json" \
  --export-dir "$demo/exports" --extract-text
code=$?
set -e

echo
echo "exit code: $code"
echo "report:    $demo/recovery-report.json"
echo "exports:   $demo/exports"
ls -l "$demo/exports"
echo
cut -c1-160 "$demo/recovery-report.json"
echo
exit "$code"
