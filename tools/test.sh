#!/usr/bin/env bash
# Installs what is needed, builds with AddressSanitizer and UndefinedBehaviorSanitizer, runs every test,
# then gives each fuzz target a short bounded run. Exits non-zero when anything fails.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh test
cmake -S . -B build-test -G Ninja -DTW_SANITIZE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-test
ctest --test-dir build-test --output-on-failure -j"$(nproc)"
tools/fuzz-smoke.sh "${TW_FUZZ_SECONDS:-60}"
