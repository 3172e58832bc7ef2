#!/usr/bin/env bash
# Starts the program under a virtual X server on a data folder of its own,
# takes the sample company at the company choice and saves pictures.
#   scripts/screenshot.sh [out.png] [menu key]
#       a picture of the main window with one menu open (defaults:
#       screenshot.png, "mb")
#   scripts/screenshot.sh --windows FOLDER [key ...]
#       opens the window of each menu key in turn, as its menu command does,
#       and saves a picture of the screen as FOLDER/<key>.png (default keys:
#       the sales invoice, the document issue, the article card, the bank
#       situation, the VAT settlement and the fixed asset registration)
# Uses the program built by ./run.sh or ./test.sh in build/.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${ZUNDO_BUILD_DIR:-build}"
[ -x "$build/zundo8" ] || scripts/build.sh
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/program" "$work/data"
cp "$build/zundo8" "$build/zundo8-scan" "$work/program/"
# The modules the program loads beside it (the article card's chart, the
# counter's sound).
for module in "$build"/zundo8-*.so; do
  [ -e "$module" ] && cp "$module" "$work/program/"
done
"$build/zundo8-setup" "$work/data/" "$work/program" >/dev/null

if [ "${1:-}" = "--windows" ]; then
  shift
  folder="$(realpath -m "${1:-screenshots}")"
  shift || true
  keys="${*:-b1 q1 p1 o8 e6 sc1}"
  mkdir -p "$folder"
  # The start-up notices count as seen, so that they stand over no picture.
  printf 'n\r\n' >"$work/data/sugg8.dat"
  printf 'nn\r\n' >"$work/data/sugg5y.dat"
  count=$(wc -w <<<"$keys")
  ZUNDO_SCREENSHOT_DIR="$folder" ZUNDO_SCREENSHOT_KEYS="$keys" QT_QPA_PLATFORM=xcb \
    timeout $((30 + 3 * count)) xvfb-run -a -s "-screen 0 1280x800x24" "$work/program/zundo8"
  for key in $keys; do echo "$folder/$key.png"; done
  exit 0
fi

out="$(realpath -m "${1:-screenshot.png}")"
menu="${2:-mb}"
ZUNDO_SCREENSHOT="$out" ZUNDO_SCREENSHOT_MENU="$menu" QT_QPA_PLATFORM=xcb \
  timeout 60 xvfb-run -a -s "-screen 0 1280x800x24" "$work/program/zundo8"
echo "$out"
