#!/usr/bin/env bash
# Runs window_webdriver_test.py under Xvfb; exits 77 (skipped) when the driver or the X tools are missing.
set -euo pipefail
for tool in xvfb-run xauth /usr/bin/WebKitWebDriver /usr/bin/python3; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
. "$(dirname "$(readlink -f "$0")")/../../testsupport/test-fonts.sh"
exec xvfb-run -a -s "-screen 0 1600x1200x24" /usr/bin/python3 "$(dirname "$0")/window_webdriver_test.py" "$@"
