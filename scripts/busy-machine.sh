#!/usr/bin/env bash
# Runs a command with the machine kept busy beside it, as another
# engineer's cold build keeps it: a clone of this tree's last commit built
# from nothing (ccache off), over and over with BUSY_JOBS compilers (all
# the cores by default), until the command ends. Its exit status is the
# command's; the load and its clone go with it.
#
#   scripts/busy-machine.sh ./test.sh
#   BUSY_JOBS=4 scripts/busy-machine.sh build/tests/test_documents
set -euo pipefail
if [ $# -eq 0 ]; then
  echo "usage: $0 command [arguments]" >&2
  exit 2
fi
top="$(cd "$(dirname "$0")/.." && pwd)"
jobs="${BUSY_JOBS:-$(nproc)}"
work="$(mktemp -d "${TMPDIR:-/tmp}/busy-machine.XXXXXX")"
git clone --quiet --no-hardlinks "$top" "$work/src"

# The load in a process group of its own, so that it goes whole.
setsid bash -c '
  export CCACHE_DISABLE=1
  while :; do
    rm -rf "$1/build"
    cmake -S "$1/src" -B "$1/build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null 2>&1 || sleep 5
    cmake --build "$1/build" -j "$2" >/dev/null 2>&1 || true
  done' busy-load "$work" "$jobs" &
load=$!
stop() {
  kill -TERM -- "-$load" 2>/dev/null || true
  wait "$load" 2>/dev/null || true
  rm -rf "$work"
}
trap stop EXIT

status=0
"$@" || status=$?
exit "$status"
