#!/usr/bin/env bash
# Starts the program under a virtual X server on a data folder of its own,
# takes the sample company at the company choice, opens one menu of the main
# window and saves a picture of the window.
#   scripts/screenshot.sh [out.png] [menu key]   (defaults: screenshot.png, "mb")
# Uses the program built by ./run.sh or ./test.sh in build/.
set -euo pipefail
cd "$(dirname "$0")/.."
out="$(realpath -m "${1:-screenshot.png}")"
menu="${2:-mb}"
build="${ZUNDO_BUILD_DIR:-build}"
[ -x "$build/zundo8" ] || scripts/build.sh
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/program" "$work/data"
cp "$build/zundo8" "$work/program/"
"$build/zundo8-setup" "$work/data/" "$work/program" >/dev/null
ZUNDO_SCREENSHOT="$out" ZUNDO_SCREENSHOT_MENU="$menu" QT_QPA_PLATFORM=xcb \
  timeout 60 xvfb-run -a -s "-screen 0 1280x800x24" "$work/program/zundo8"
echo "$out"
