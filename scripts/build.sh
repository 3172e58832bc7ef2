#!/usr/bin/env bash
# Configures (once) and builds the whole tree in build/.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ ! -f build/build.ninja ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
fi
# ccache (when installed) shares its cache between clones of the project.
export CCACHE_BASEDIR="$PWD"
cmake --build build -j "$(nproc)"
