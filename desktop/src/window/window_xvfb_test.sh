#!/usr/bin/env bash
# The real window under Xvfb: it opens titled "Tarnwick" at 960x760, centred, asking for at least 720x560; the
# page loads from its own scheme with nothing refused by the security policy and no script error on the
# console; and calls from inside the page get their answers through the bridge. Leaves a screenshot.
#   window_xvfb_test.sh <tarnwick-gui> <folder for the screenshot>
# Exits 77 (skipped) when the X tools are not installed.
set -euo pipefail
gui=$1
shots=$2

if [ "${TW_WINDOW_TEST_INNER:-}" != 1 ]; then
  for tool in xvfb-run xauth xdotool xprop xwininfo import; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
  done
  export TW_WINDOW_TEST_INNER=1
  exec xvfb-run -a -s "-screen 0 1600x1200x24" "$0" "$@"
fi

work=$(mktemp -d)
pid=
cleanup() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
  # The web process may still be writing its caches for a moment after the window's process ended.
  for _ in 1 2 3 4 5; do rm -rf "$work" 2>/dev/null && return 0; sleep 0.5; done
  return 0
}
trap cleanup EXIT
fail() {
  echo "FAILED: $*"
  echo "--- standard output"; cat "$work/out.log" 2>/dev/null || true
  echo "--- standard error"; tail -n 40 "$work/err.log" 2>/dev/null || true
  exit 1
}

mkdir -p "$work/data" "$work/config" "$work/cache" "$shots"
export XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache"
export NO_AT_BRIDGE=1 TARNWICK_TEST_HOOKS=1 UBSAN_OPTIONS="${UBSAN_OPTIONS:+$UBSAN_OPTIONS:}print_stacktrace=1"
# The toolkits keep their caches for the life of the process; only real faults in our code matter here. The
# web process writes the page's console to the standard output it inherits: stdbuf makes it line-buffered there
# too (its preloaded helper comes before the sanitizer's runtime, which is then told not to mind).
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0:verify_asan_link_order=0"

stdbuf -oL -eL "$gui" >"$work/out.log" 2>"$work/err.log" &
pid=$!

id=$(timeout 60 xdotool search --sync --onlyvisible --name '^Tarnwick$' | head -n 1) || fail "no window titled Tarnwick"

# The page reports itself through the test switch: loaded, the bridge's answers, then a line on the page's
# console that comes after every console message written before it.
# The web process may write the console to either stream.
marker='CONSOLE LOG tarnwick-test: console is written'
for _ in $(seq 1 600); do
  cat "$work/out.log" "$work/err.log" | grep -q "$marker" && break
  kill -0 "$pid" 2>/dev/null || fail "the program ended before the page answered"
  sleep 0.2
done
cat "$work/out.log" "$work/err.log" | grep -q "$marker" || fail "the page's console never reported"

grep -qx 'tarnwick-test: loaded tarnwick://app/index.html' "$work/out.log" || fail "the page did not load from its scheme"
bridge=$(grep '^tarnwick-test: bridge' "$work/out.log")
for answer in '{\"ok\":true,\"value\":null}' \
              '{\"ok\":false,\"error\":\"the window has no command named \\\"no_such_command\\\" (command not found)\"}' \
              '{\"ok\":false,\"error\":\"the window could not read this call'; do
  [[ "$bridge" == *"$answer"* ]] || fail "the bridge did not answer $answer"
done
if cat "$work/out.log" "$work/err.log" | grep -Eq 'CONSOLE [A-Z ]*(ERROR|WARN)|Refused to|Content Security Policy'; then
  fail "the console shows a refusal or a script error"
fi
if grep -Eq 'runtime error|AddressSanitizer' "$work/err.log"; then fail "a sanitizer reported a fault"; fi

geometry=$(xwininfo -id "$id")
width=$(awk '/^ *Width:/ {print $2}' <<<"$geometry")
height=$(awk '/^ *Height:/ {print $2}' <<<"$geometry")
left=$(awk '/Absolute upper-left X:/ {print $4}' <<<"$geometry")
top=$(awk '/Absolute upper-left Y:/ {print $4}' <<<"$geometry")
[ "$width" = 960 ] && [ "$height" = 760 ] || fail "the window is ${width}x${height}, not 960x760"
[ "$left" = 320 ] && [ "$top" = 220 ] || fail "the window is at $left,$top, not centred on the 1600x1200 screen"
xprop -id "$id" WM_NORMAL_HINTS | grep -q 'minimum size: 720 by 560' || fail "the window does not ask for 720x560"

# The view paints a moment after the page reports; a screenshot of one flat colour is an unpainted window.
painted=
for _ in $(seq 1 50); do
  import -window "$id" "$shots/window.png" || fail "no screenshot"
  spread=$(identify -format '%[fx:standard_deviation]' "$shots/window.png")
  if awk -v s="$spread" 'BEGIN { exit !(s > 0.01) }'; then painted=1; break; fi
  sleep 0.2
done
[ -n "$painted" ] || fail "the window never showed the page"
echo "window $id: ${width}x${height} at $left,$top; screenshot $shots/window.png"
