#!/usr/bin/env bash
# Installs, from Debian's packages, what building and testing Tarnwick needs. Safe to run again.
#   tools/install-deps.sh build   the compiler and build tools only
#   tools/install-deps.sh test    also the test libraries, the fuzzing toolchain and the independent checkers
set -euo pipefail
what=${1:-test}
# The shell's commands decode pictures with GdkPixbuf and read JSON with nlohmann-json; the window is GTK 3 with
# WebKitGTK 4.1 and opens an export folder with the desktop's opener, xdg-open. The window's tests render with
# DejaVu alone (desktop/testsupport/fonts.conf); the stand-ins for Helvetica and Arial that most desktops also
# carry (URW's and Liberation's) are installed too, so that the tests run where those fonts are present.
build_pkgs=(g++ cmake ninja-build pkg-config libgdk-pixbuf-2.0-dev libgtk-3-dev libwebkit2gtk-4.1-dev
            nlohmann-json3-dev xdg-utils)
test_pkgs=(libgtest-dev libgmock-dev libbenchmark-dev zlib1g-dev libssl-dev libpng-dev
           clang-19 libclang-rt-19-dev
           python3 python3-olefile python3-docx qpdf poppler-utils mupdf-tools pngcheck unzip libxml2-utils
           libreoffice-writer-nogui nodejs
           xvfb xauth xdotool x11-utils imagemagick tesseract-ocr fonts-noto-color-emoji fonts-dejavu-core
           fonts-urw-base35 fonts-liberation2 fonts-liberation
           desktop-file-utils webkit2gtk-driver python3-selenium)
pkgs=("${build_pkgs[@]}")
[ "$what" = test ] && pkgs+=("${test_pkgs[@]}")
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
