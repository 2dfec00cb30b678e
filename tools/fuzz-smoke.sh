#!/usr/bin/env bash
# Builds the libFuzzer targets with clang-19 and runs each for a bounded time, several at once.
# Seeds come from fuzz/corpus/<name>; new inputs go to a scratch folder, never into the repository.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++-19 -DTW_FUZZ=ON -DTW_TESTS=OFF \
      -DTW_DESKTOP=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
run_one() {
  local bin=$1 seconds=$2 scratch=$3
  local name=${bin##*/fuzz_}
  mkdir -p "$scratch/$name"
  local seeds=()
  [ -d "fuzz/corpus/$name" ] && seeds+=("fuzz/corpus/$name")
  if "$bin" -max_total_time="$seconds" -rss_limit_mb=2560 -malloc_limit_mb=2560 -timeout=20 \
        -print_final_stats=0 "$scratch/$name" "${seeds[@]}" >"$scratch/$name.log" 2>&1; then
    echo "fuzz $name: ok ($(grep -c . "$scratch/$name.log") log lines)"
  else
    echo "fuzz $name: FAILED"; tail -n 60 "$scratch/$name.log"; return 1
  fi
}
export -f run_one
find build-fuzz/fuzz -maxdepth 1 -type f -name 'fuzz_*' -perm -u+x | sort |
  xargs -r -P "$(nproc)" -I{} bash -c 'run_one "$@"' _ {} "$seconds" "$scratch"
