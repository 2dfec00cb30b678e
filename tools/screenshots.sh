#!/usr/bin/env bash
# Builds the window and runs the page's end-to-end session under a virtual X server, leaving a screenshot of
# every screen in <build folder>/screenshots (default build folder: build).
#   tools/screenshots.sh [build folder]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
tools/install-deps.sh test
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -G Ninja -DTW_SANITIZE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" --target tarnwick-gui make-sample tw-drag-source
desktop/web/e2e/run.sh "$build/desktop/tarnwick-gui" "$build/tools/make-sample" \
  "$build/desktop/src/window/tw-drag-source" "$build/screenshots"
ls -1 "$build/screenshots"/*.png
