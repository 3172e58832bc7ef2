#!/usr/bin/env bash
# Runs every test under AddressSanitizer and UndefinedBehaviorSanitizer:
# scripts/sanitize.sh [ctest arguments...]
#
# Builds the whole project, its tests and the fuzz targets' replays with
# clang, -DZUNDO_SANITIZE=ON, in build-sanitize/ (a folder of its own), then
# runs every CTest test there, or those the arguments choose (-R pattern).
# A memory error, a leak at a program's exit or any undefined behaviour
# fails the test it happened in. The only leaks let through are the
# libraries' own, named with their reasons in scripts/sanitize.supp.
# SANITIZE_JOBS sets how many compilers and tests run at once (all the
# cores by default). Logs of failed tests: build-sanitize/Testing/Temporary/.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${SANITIZE_JOBS:-$(nproc)}

scripts/deps.sh
scripts/deps.sh --fuzz
if [ ! -f build-sanitize/build.ninja ]; then
  CC=clang CXX=clang++ cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Release -DZUNDO_SANITIZE=ON
fi
export CCACHE_BASEDIR="$PWD"
export CCACHE_SLOPPINESS="pch_defines,time_macros,include_file_mtime,include_file_ctime"
cmake --build build-sanitize -j "$jobs"

export QT_QPA_PLATFORM=offscreen
# Leaks are counted at every program's exit; a report ends the program with
# an error (a forked workstation that leaves through _exit reports nothing).
# The allocator keeps the memory freed for later allocations instead of
# handing it back to the system every few seconds: handing it back (madvise,
# each call making every core the program runs on drop its cached
# mappings) runs inside whichever free comes next, on the window's thread
# too, and on a busy machine held it for seconds at a time, failing the
# tests that bound a window's pauses for the sanitizer's own sake. The
# checks are the same either way.
# The thread-local blocks of libraries loaded at their first use (libcups)
# are not followed one by one (intercept_tls_get_addr=0): clang 14's leak
# check, with glibc 2.36, read a stale entry of that bookkeeping at exit and
# crashed after every case had passed. The blocks are still scanned as the
# threads' own memory, so no leak is hidden.
export ASAN_OPTIONS=detect_leaks=1:strict_init_order=1:check_initialization_order=1:detect_stack_use_after_return=0:allocator_release_to_os_interval_ms=-1:intercept_tls_get_addr=0
export LSAN_OPTIONS="suppressions=$PWD/scripts/sanitize.supp"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
cd build-sanitize
started=$SECONDS
status=0
ctest --output-on-failure -j "$jobs" "$@" || status=$?
echo "sanitize: the tests took $((SECONDS - started)) s"
exit $status
