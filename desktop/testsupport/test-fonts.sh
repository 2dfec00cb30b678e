# Sourced by the window's test wrappers before they start an X server: the window then renders with the tests' own
# font set (fonts.conf beside this file), so what is read off its screen is the same on every machine. Like a
# missing tool, a missing font set skips the test (exit 77); tools/install-deps.sh test installs it.
for tw_face in /usr/share/fonts/truetype/{dejavu/DejaVuSans.ttf,dejavu/DejaVuSans-Bold.ttf,noto/NotoColorEmoji.ttf}; do
  [ -f "$tw_face" ] || { echo "skipped: $tw_face is missing"; exit 77; }
done
FONTCONFIG_FILE="$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")/fonts.conf"
export FONTCONFIG_FILE
