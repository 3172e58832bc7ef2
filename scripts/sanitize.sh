#!/usr/bin/env bash
# Runs every test under the sanitizers, in one of two builds:
#   scripts/sanitize.sh [asan] [ctest arguments...]
#     AddressSanitizer and UndefinedBehaviorSanitizer (the default), built
#     with -DZUNDO_SANITIZE=ON in build-sanitize/;
#   scripts/sanitize.sh tsan [ctest arguments...]
#     ThreadSanitizer, built with -DZUNDO_SANITIZE=thread in build-tsan/
#     (the two cannot share a program, so each has a folder of its own).
#
# Builds the whole project, its tests and the fuzz targets' replays with
# clang, then runs every CTest test there, or those the arguments choose
# (-R pattern). Under the first, a memory error, a leak at a program's exit
# or any undefined behaviour fails the test it happened in; the only leaks
# let through are the libraries' own, named with their reasons in
# scripts/sanitize.supp. Under the second, a data race, a lock taken in two
# orders or a call unsafe in a signal handler fails the test; the only
# reports let through are those inside the system libraries (not built
# with the checks), named with their reasons in scripts/tsan.supp.
# SANITIZE_JOBS (or else JOBS) sets how many compilers and tests run at once
# (half the cores by default: the checks multiply each test's memory and
# time, and the machine is shared). Logs of failed tests: <folder>/Testing/Temporary/.
set -euo pipefail
cd "$(dirname "$0")/.."
mode=asan
case "${1:-}" in
  asan | tsan) mode=$1; shift ;;
esac
jobs=${SANITIZE_JOBS:-${JOBS:-$(( $(nproc) / 2 ))}}
if [ "$jobs" -lt 1 ]; then jobs=1; fi
if [ "$mode" = tsan ]; then
  folder=build-tsan
  option=thread
else
  folder=build-sanitize
  option=ON
fi

scripts/deps.sh
scripts/deps.sh --fuzz
if [ ! -f "$folder/build.ninja" ]; then
  CC=clang CXX=clang++ cmake -S . -B "$folder" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZUNDO_SANITIZE=$option
fi
export CCACHE_BASEDIR="$PWD"
export CCACHE_SLOPPINESS="pch_defines,time_macros,include_file_mtime,include_file_ctime"
cmake --build "$folder" -j "$jobs"

export QT_QPA_PLATFORM=offscreen
if [ "$mode" = asan ]; then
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
else
  # A report ends the program with an error at once (its stacks in the
  # test's log); a lock-order report shows where each lock was taken.
  # The reports inside the system libraries, which are not built with the
  # checks, are named with their reasons in scripts/tsan.supp.
  export TSAN_OPTIONS="halt_on_error=1:exitcode=66:second_deadlock_stack=1:history_size=4:suppressions=$PWD/scripts/tsan.supp"
fi
cd "$folder"
started=$SECONDS
status=0
ctest --output-on-failure -j "$jobs" "$@" || status=$?
echo "sanitize ($mode): the tests took $((SECONDS - started)) s"
exit $status
