#!/usr/bin/env bash
# Starts the program under a virtual X server, opens one menu of the main
# window and saves a picture of the window.
#   scripts/screenshot.sh [out.png] [menu key]   (defaults: screenshot.png, "mb")
# Builds the program in build-shell/ when it is not there yet.
set -euo pipefail
cd "$(dirname "$0")/.."
out="$(realpath -m "${1:-screenshot.png}")"
menu="${2:-mb}"
build="${ZUNDO_BUILD_DIR:-build-shell}"
if [ ! -x "$build/zundo8" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZUNDO_ONLY_FOLDERS="isam;common;shell" >/dev/null
  cmake --build "$build" --target zundo8
fi
ZUNDO_SCREENSHOT="$out" ZUNDO_SCREENSHOT_MENU="$menu" QT_QPA_PLATFORM=xcb \
  timeout 60 xvfb-run -a -s "-screen 0 1280x800x24" "$build/zundo8"
echo "$out"
