#!/usr/bin/python3
"""WebKit's WebDriver drives the real window under the test switch: the session gets the window's own view on
the page, a script in the page reaches the bridge, and ending the session closes the window.

    window_webdriver_test.py <tarnwick-gui> <folder for the screenshot>

Run under an X server (see window_webdriver_test.sh). Exits 77 (skipped) without selenium."""
import os
import sys
import tempfile

try:
    from selenium import webdriver
    from selenium.webdriver.webkitgtk.options import Options
except ImportError:
    print("skipped: python3-selenium is not installed")
    sys.exit(77)

gui, shots = sys.argv[1], sys.argv[2]
scratch = tempfile.mkdtemp()
os.environ.update(TARNWICK_TEST_HOOKS="1", NO_AT_BRIDGE="1", XDG_DATA_HOME=scratch + "/data",
                  XDG_CACHE_HOME=scratch + "/cache", XDG_CONFIG_HOME=scratch + "/config")
os.environ["ASAN_OPTIONS"] = ":".join(filter(None, [os.environ.get("ASAN_OPTIONS"), "detect_leaks=0"]))

options = Options()
options.binary_location = gui
capabilities = options.to_capabilities()
for legacy in ("platform", "version"):  # the driver matches W3C capabilities only
    capabilities.pop(legacy, None)
capabilities["browserName"] = "Tarnwick"  # the name the window gives its automation session

driver = webdriver.WebKitGTK(executable_path="/usr/bin/WebKitWebDriver", desired_capabilities=capabilities,
                             service_log_path=os.path.join(scratch, "driver.log"))
try:
    assert driver.current_url == "tarnwick://app/index.html", driver.current_url
    assert driver.title.startswith("Tarnwick"), driver.title
    answer = driver.execute_async_script(
        "const done = arguments[arguments.length - 1];"
        "window.webkit.messageHandlers.tw.postMessage({cmd: 'no_such_command', args: {}}).then(done);")
    assert answer == ('{"ok":false,"error":"the window has no command named \\"no_such_command\\" '
                      '(command not found)"}'), answer
    os.makedirs(shots, exist_ok=True)
    assert driver.save_screenshot(os.path.join(shots, "webdriver.png"))
finally:
    driver.quit()
print("driven: " + os.path.join(shots, "webdriver.png"))
