#!/usr/bin/env bash
# The real window under Xvfb: it opens titled "Tarnwick" at 960x760, centred, asking for at least 720x560; the
# page loads from its own scheme with nothing refused by the security policy and no script error on the
# console; and calls from inside the page get their answers through the bridge. Leaves a screenshot.
# Then things are dragged onto it from a tiny GTK drag source: the page hears of entering, moving and leaving,
# a drop of files carries their paths exactly, and a drop of text carries none.
#   window_xvfb_test.sh <tarnwick-gui> <folder for the screenshots> <tw-drag-source>
# Exits 77 (skipped) when the X tools are not installed.
set -euo pipefail
gui=$1
shots=$2
drag_source=$3

if [ "${TW_WINDOW_TEST_INNER:-}" != 1 ]; then
  for tool in xvfb-run xauth xdotool xprop xwininfo import; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
  done
  . "$(dirname "$(readlink -f "$0")")/../../testsupport/test-fonts.sh"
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

# A staging folder left by an earlier run; the start-up hook removes it before the window shows.
stale="$XDG_DATA_HOME/com.corvale.tarnwick/preview-staging"
mkdir -p "$stale/exports" && echo earlier >"$stale/exports/old.txt"

stdbuf -oL -eL "$gui" >"$work/out.log" 2>"$work/err.log" &
pid=$!

id=$(timeout 60 xdotool search --sync --onlyvisible --name '^Tarnwick$' | head -n 1) || fail "no window titled Tarnwick"
[ ! -e "$stale" ] || fail "the staging folder of an earlier run is still there once the window shows"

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
# Drags from the source window at the top left (its arguments are what it offers) to the point x,y, then
# releases there; the Tarnwick window spans 320..1280 x 220..980. The source stays open (source_pid) until the
# caller has seen what it waits for, since the window asks it for the dropped data after the release.
drag() {
  local to_x=$1 to_y=$2; shift 2
  "$drag_source" "$@" &
  source_pid=$!
  timeout 20 xdotool search --sync --onlyvisible --name '^tw-drag-source$' >/dev/null || fail "no drag source"
  xdotool mousemove 100 50 sleep 0.2 mousedown 1 sleep 0.2
  for step in 1 2 3 4 5 6 7 8; do
    xdotool mousemove $((100 + (to_x - 100) * step / 8)) $((50 + (to_y - 50) * step / 8)) sleep 0.1
  done
  xdotool mousemove "$to_x" "$to_y" sleep 0.3 mouseup 1
}
close_source() {
  kill "$source_pid" 2>/dev/null || true
  wait "$source_pid" 2>/dev/null || true
}
drops() { grep -c '^tarnwick-test: drag {"kind":"drop"' "$work/out.log" || true; }
# Drags, waits for the page to be told of one more drop, and checks that this drop was the last drag event.
expect_drop() {
  local expected=$1 to_x=$2 to_y=$3; shift 3
  local before
  before=$(drops)
  drag "$to_x" "$to_y" "$@"
  for _ in $(seq 1 300); do [ "$(drops)" -gt "$before" ] && break; sleep 0.1; done
  close_source
  local line
  line=$(grep '^tarnwick-test: drag ' "$work/out.log" | tail -n 1)
  [ "$line" = "tarnwick-test: drag $expected" ] || fail "the drop was told as '$line', not '$expected'"
}
# Waits for the n-th drag line and prints it.
drag_line() {
  local n=$1
  for _ in $(seq 1 300); do
    [ "$(grep -c '^tarnwick-test: drag ' "$work/out.log")" -ge "$n" ] && break
    sleep 0.1
  done
  grep '^tarnwick-test: drag ' "$work/out.log" | sed -n "${n}p"
}
expect_drag() {
  local n=$1 expected=$2
  local line
  line=$(drag_line "$n")
  [ "$line" = "tarnwick-test: drag $expected" ] || fail "drag event $n was '$line', not '$expected'"
}

# In over the page and back out: enter, over..., then leave; nothing dropped.
"$drag_source" "$work/x.pub" &
source_pid=$!
timeout 20 xdotool search --sync --onlyvisible --name '^tw-drag-source$' >/dev/null || fail "no drag source"
xdotool mousemove 100 50 sleep 0.2 mousedown 1 sleep 0.2 mousemove 150 60 sleep 0.1 mousemove 700 500 sleep 0.2 \
        mousemove 720 520 sleep 0.2 mousemove 100 50 sleep 0.3 mouseup 1
expect_drag 1 '{"kind":"enter","paths":[]}'
expect_drag 2 '{"kind":"over","paths":[]}'
for _ in $(seq 1 300); do
  grep -q '^tarnwick-test: drag {"kind":"leave"' "$work/out.log" && break
  sleep 0.1
done
close_source
last=$(grep -c '^tarnwick-test: drag ' "$work/out.log")
expect_drag "$last" '{"kind":"leave","paths":[]}'
grep -q '"kind":"drop"' "$work/out.log" && fail "a drag that left the window was dropped"

# Text only: a drop with no paths, which the page answers with its "nothing came through" message.
expect_drop '{"kind":"drop","paths":[]}' 800 600 --text "just some words"
sleep 0.5   # the page repaints a moment after it is told
import -window "$id" "$shots/dropped-text.png" || fail "no screenshot"

# Two files, one with a quote and a blank in its path: the paths arrive exactly, in drop order.
mkdir -p "$work/my files"
: >"$work/my files/notes.txt"
: >"$work/my files/Menu \"2019\".pub"
expect_drop "{\"kind\":\"drop\",\"paths\":[\"$work/my files/notes.txt\",\"$work/my files/Menu \\\"2019\\\".pub\"]}" \
            800 600 "$work/my files/notes.txt" "$work/my files/Menu \"2019\".pub"
sleep 0.5
import -window "$id" "$shots/dropped-files.png" || fail "no screenshot"

echo "window $id: ${width}x${height} at $left,$top; screenshots in $shots"
