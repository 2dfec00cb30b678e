#!/usr/bin/env bash
# Builds the benchmarks (optimised, no sanitizers) and runs each one; every line compares ours with a reference.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh test
cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTW_BENCH=ON -DTW_TESTS=OFF >/dev/null
cmake --build build-bench
for b in $(find build-bench/bench -maxdepth 1 -type f -name '*_bench' -perm -u+x | sort); do
  echo "== ${b##*/}"
  "$b"
done
