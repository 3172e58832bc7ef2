#!/usr/bin/env bash
# Installs what is missing, builds, prepares the data folder on first run and
# starts the program. JOBS sets how many compilers run at once (all the cores
# by default).
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh
scripts/build.sh
# The data folder: ./data. On the first run (no company registry there yet)
# the set-up tool creates the archives that come with the installation and
# writes "rr" beside the program, pointing it at the folder.
data="$PWD/data/"
mkdir -p "$data"
if [ ! -e "${data}dataz.ISD" ] || [ ! -e build/rr ]; then
  build/zundo8-setup "$data" build
fi
exec build/zundo8 "$@"
