#!/usr/bin/env bash
# The page's end-to-end session in the real window under a virtual X server (see session.py).
#   run.sh <tarnwick-gui> <make-sample> <tw-drag-source> <folder for the screenshots>
# Exits 77 (skipped) when a tool it needs is not installed.
set -euo pipefail
here=$(dirname "$(readlink -f "$0")")

if [ "${TW_PAGE_E2E_INNER:-}" != 1 ]; then
  for tool in xvfb-run xauth xdotool import convert tesseract stdbuf; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
  done
  . "$here/../../testsupport/test-fonts.sh"
  export TW_PAGE_E2E_INNER=1
  # Other X tests may start at the same moment; searching for a free display from a number of our own keeps
  # two servers from racing for the same one.
  exec xvfb-run -a -n 160 -s "-screen 0 1600x1200x24" "$0" "$@"
fi

export UBSAN_OPTIONS="print_stacktrace=1"
exec /usr/bin/python3 "$here/session.py" "$@"
