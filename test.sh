#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test through CTest, with
# JOBS compilers and then JOBS tests at once (all the cores by default).
set -euo pipefail
cd "$(dirname "$0")"
scripts/deps.sh
scripts/build.sh
export QT_QPA_PLATFORM=offscreen
cd build
ctest --output-on-failure -j "${JOBS:-$(nproc)}"
