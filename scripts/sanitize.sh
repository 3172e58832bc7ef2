#!/usr/bin/env bash
# Runs every test under the sanitizers:
# scripts/sanitize.sh [tsan] [ctest arguments...]
#
# Without a mode: AddressSanitizer and UndefinedBehaviorSanitizer, the whole
# project, its tests and the fuzz targets' replays built with clang,
# -DZUNDO_SANITIZE=ON, in build-sanitize/ (a folder of its own). A memory
# error, a leak at a program's exit or any undefined behaviour fails the
# test it happened in. The only leaks let through are the libraries' own,
# named with their reasons in scripts/sanitize.supp.
#
# "tsan": ThreadSanitizer, -DZUNDO_SANITIZE=thread, in build-tsan/. A data
# race or a lock taken in two orders fails the test it happened in. Qt and
# the system libraries are not built with it: the reports inside them alone
# are let through, each with its reason, in scripts/tsan.supp.
#
# Then every CTest test runs there, or those the arguments choose (-R
# pattern). SANITIZE_JOBS sets how many compilers and tests run at once
# (half the cores by default: the machine is shared, and a sanitized test
# is slower and larger). Logs of failed tests:
# build-sanitize/Testing/Temporary/ (build-tsan/ for tsan).
set -euo pipefail
cd "$(dirname "$0")/.."
cores=$(nproc)
jobs=${SANITIZE_JOBS:-$(( cores > 1 ? cores / 2 : 1 ))}
mode=address
if [ "${1:-}" = tsan ]; then
  mode=thread
  shift
fi

scripts/deps.sh
scripts/deps.sh --fuzz
export CCACHE_BASEDIR="$PWD"
export CCACHE_SLOPPINESS="pch_defines,time_macros,include_file_mtime,include_file_ctime"
export QT_QPA_PLATFORM=offscreen
if [ "$mode" = thread ]; then
  build=build-tsan
  if [ ! -f $build/build.ninja ]; then
    CC=clang CXX=clang++ cmake -S . -B $build -G Ninja -DCMAKE_BUILD_TYPE=Release -DZUNDO_SANITIZE=thread
  fi
  cmake --build $build -j "$jobs"
  # Every report fails the program that made it (exitcode 66, at its end),
  # so that all the races of one test program are read at once. The history
  # kept is the largest, so that the earlier access of a race is still found
  # in the long tests. A workstation forked by a test program that runs
  # threads (the toolkit's, the watchdog) makes threads of its own, as the
  # program does (die_after_fork=0): the child touches only what fork copied.
  export TSAN_OPTIONS="suppressions=$PWD/scripts/tsan.supp:halt_on_error=0:exitcode=66:second_deadlock_stack=1:history_size=7:die_after_fork=0"
else
  build=build-sanitize
  if [ ! -f $build/build.ninja ]; then
    CC=clang CXX=clang++ cmake -S . -B $build -G Ninja -DCMAKE_BUILD_TYPE=Release -DZUNDO_SANITIZE=ON
  fi
  cmake --build $build -j "$jobs"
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
fi
cd $build
started=$SECONDS
status=0
ctest --output-on-failure -j "$jobs" "$@" || status=$?
echo "sanitize ($mode): the tests took $((SECONDS - started)) s"
exit $status
