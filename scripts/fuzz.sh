#!/usr/bin/env bash
# Fuzzes the readers of outside bytes: scripts/fuzz.sh [seconds] [targets...]
#
# Builds the fuzz build (build-fuzz/, clang with libFuzzer, AddressSanitizer
# and UndefinedBehaviorSanitizer) and runs each target of fuzz/ (all of them
# when none is named) for the given seconds (60 by default), FUZZ_JOBS of
# them at once (4 by default, one core each). Each target starts from its
# seeds (fuzz/<target>/corpus/) and what earlier runs found
# (build-fuzz/corpus/<target>/, kept out of the repository); an input that
# crashes, hangs or trips a sanitizer is written to fuzz/<target>/found/,
# to be fixed and committed: the CTest test fuzz_<target> replays it on
# every run. Logs: build-fuzz/logs/<target>.log.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
jobs=${FUZZ_JOBS:-4}

scripts/deps.sh --fuzz
if [ ! -f build-fuzz/build.ninja ]; then
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZUNDO_FUZZ=ON
fi
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for dir in fuzz/*/; do
    name=$(basename "$dir")
    [ -f "$dir/fuzz_$name.cpp" ] && targets+=("$name")
  done
fi
export CCACHE_BASEDIR="$PWD"
export CCACHE_SLOPPINESS="pch_defines,time_macros,include_file_mtime,include_file_ctime"
cmake --build build-fuzz -j "$jobs" --target "${targets[@]/#/fuzz_}"

mkdir -p build-fuzz/logs
export QT_QPA_PLATFORM=offscreen
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1
run() {
  local name=$1
  mkdir -p "build-fuzz/corpus/$name" "fuzz/$name/found"
  local started=$SECONDS
  set +e
  "build-fuzz/fuzz/fuzz_$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=262144 \
    -artifact_prefix="fuzz/$name/found/" "build-fuzz/corpus/$name" "fuzz/$name/corpus" \
    >"build-fuzz/logs/$name.log" 2>&1
  local rc=$?
  set -e
  local runs
  runs=$(grep -o 'Done [0-9]* runs' "build-fuzz/logs/$name.log" | tail -1 || true)
  echo "$name: exit $rc after $((SECONDS - started)) s ${runs:+($runs)}"
}
pids=()
for name in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  run "$name" &
  pids+=($!)
done
failed=0
for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
echo "Inputs found (fuzz/*/found/):"
find fuzz -path "*/found/*" -type f ! -name ".*" | sort
exit $failed
