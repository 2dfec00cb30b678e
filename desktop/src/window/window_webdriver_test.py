#!/usr/bin/python3
"""WebKit's WebDriver drives the real window under the test switch: the session gets the window's own view on
the page, a script in the page reaches the bridge, the native open dialog answers a chosen file's path (its
filter shows only .pub files, in any letter case) or null when cancelled, and ending the session closes the
window.

    window_webdriver_test.py <tarnwick-gui> <folder for the screenshot>

Run under an X server (see window_webdriver_test.sh). Exits 77 (skipped) without selenium."""
import json
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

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

OPEN_FILE = ("const done = arguments[arguments.length - 1];"
             "window.webkit.messageHandlers.tw.postMessage({cmd: 'open_dialog', args: {directory: false,"
             " multiple: false, filters: [{name: 'Supported files', extensions: ['pub']}]}}).then(done);")


def xdotool(*args):
    return subprocess.run(["xdotool", *args], check=True, capture_output=True, text=True, timeout=60).stdout


def answer_dialog(driver, keys, shot=None):
    """Opens the file dialog from the page, drives it with xdotool, and returns the page's answer."""
    answer = {}
    caller = threading.Thread(target=lambda: answer.update(value=driver.execute_async_script(OPEN_FILE)))
    caller.start()
    dialog = xdotool("search", "--sync", "--onlyvisible", "--name", "^Open$").split()[0]
    xdotool("windowfocus", "--sync", dialog)  # keys sent to a window directly are ignored as synthetic
    for key in keys:
        time.sleep(0.5)  # an entry that has just appeared loses the first letters typed into it
        if key.startswith("type:"):
            xdotool("type", "--delay", "20", key[5:])
        else:
            xdotool("key", key)
        if shot and key == "Return" and not os.path.exists(shot):
            time.sleep(1)  # the folder's listing fills in
            subprocess.run(["import", "-window", dialog, shot], check=True, timeout=60)
    caller.join(60)
    return answer.get("value")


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
    # The page draws its first screen by script once it has loaded; a screenshot taken sooner is blank.
    driver.execute_async_script(
        "const done = arguments[arguments.length - 1];"
        "(function drawn() { document.querySelector('.dropzone') ? requestAnimationFrame(() => done())"
        " : setTimeout(drawn, 50); })();")
    os.makedirs(shots, exist_ok=True)
    assert driver.save_screenshot(os.path.join(shots, "webdriver.png"))

    folder = os.path.join(scratch, "my files")
    os.makedirs(folder)
    for name in ("Menu 2019.PUB", "flyer.pub", "notes.txt", "flyer.pub.bak"):
        open(os.path.join(folder, name), "w").close()
    chosen = os.path.join(folder, "Menu 2019.PUB")
    # Into the folder first (its listing, filtered, is the screenshot), then the file by its name.
    # The dialog opens on its recent files, where a typed location is not taken: Home first.
    answer = answer_dialog(driver, ["alt+Home", "ctrl+l", "ctrl+a", "type:" + folder + "/", "Return",
                                    "ctrl+l", "ctrl+a", "type:" + chosen, "Return"],
                           shot=os.path.join(shots, "open-dialog.png"))
    assert answer == '{"ok":true,"value":' + json.dumps(chosen) + "}", answer
    assert answer_dialog(driver, ["Escape"]) == '{"ok":true,"value":null}'
finally:
    driver.quit()
    shutil.rmtree(scratch, ignore_errors=True)
print("driven: " + os.path.join(shots, "webdriver.png"))
