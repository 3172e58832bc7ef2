#!/usr/bin/env bash
# Installs what is missing, builds, prepares the data folder on first run and
# starts the program.
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh
scripts/build.sh
mkdir -p data
exec build/src/shell/zundo8 "$@"
