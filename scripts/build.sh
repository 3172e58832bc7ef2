#!/usr/bin/env bash
# Configures (once) and builds the whole tree in build/, with JOBS compilers
# at once (all the cores by default).
set -euo pipefail
cd "$(dirname "$0")/.."
if [ ! -f build/build.ninja ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
fi
# ccache (when installed) shares its cache between clones of the project.
export CCACHE_BASEDIR="$PWD"
# Objects built with the shared precompiled header are cacheable too.
export CCACHE_SLOPPINESS="pch_defines,time_macros,include_file_mtime,include_file_ctime"
cmake --build build -j "${JOBS:-$(nproc)}"
