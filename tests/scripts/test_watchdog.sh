#!/usr/bin/env bash
# The watchdog of the test main: a case that hangs is ended within its limit
# (ZUNDO_TEST_CASE_LIMIT), named, with the stacks of every thread and the
# child it waits for, which is killed; a case that declares a longer limit
# runs to its end.
set -u
probe=$1
out=$(mktemp)
trap 'rm -f "$out"' EXIT
fail() { echo "FAIL: $*"; cat "$out"; exit 1; }
# The bounds of the plain build, stretched for a build that runs slower
# (ZUNDO_WATCHDOG_STRETCH, set by the tests' CMakeLists under ThreadSanitizer).
stretch=${ZUNDO_WATCHDOG_STRETCH:-1}
ended=$((60 * stretch))
longest=$((30 * stretch))

ZUNDO_TEST_CASE_LIMIT=1 timeout "$ended" "$probe" --gtest_filter=WatchdogProbe.LongCaseDeclaresItsTime >"$out" 2>&1 ||
  fail "a case with its own limit of 20 s was stopped after 3 s"

start=$(date +%s)
ZUNDO_TEST_CASE_LIMIT=2 timeout "$ended" "$probe" --gtest_filter=WatchdogProbe.HangsWaitingForAChild >"$out" 2>&1
code=$?
took=$(( $(date +%s) - start ))
[ "$code" -ne 0 ] || fail "the hung case passed"
[ "$code" -ne 124 ] || fail "the watchdog did not end the hung case within $ended s"
[ "$took" -le "$longest" ] || fail "the hung case took $took s to end, with a limit of 2 s"
grep -q 'Test case WatchdogProbe.HangsWaitingForAChild ran past its limit of 2 s' "$out" || fail "the case is not named"
grep -q 'the main thread' "$out" || fail "no stack of the main thread"
grep -q 'testsupport::WaitForChild' "$out" && grep -q 'WatchdogProbe_HangsWaitingForAChild_Test::TestBody' "$out" ||
  fail "the main thread's stack does not name the case and the wait"
grep -q 'SleepingBeside' "$out" || fail "the second thread's stack is missing"
child=$(sed -n 's/^  \([0-9]*\) (parent [0-9]*, state .), the test waits for it.*/\1/p' "$out")
[ -n "$child" ] || fail "the child the test waits for is not named"
# Killed, it is gone (or a zombie waiting to be reaped) within moments. On a
# busy machine its number may already be another process's (the numbers
# wrap at 32768 here): only the probe itself under that number counts.
alive() {
  [ -e "/proc/$child" ] && ! grep -q '^State:.*Z' "/proc/$child/status" 2>/dev/null &&
    tr '\0' ' ' <"/proc/$child/cmdline" 2>/dev/null | grep -q "HangsWaitingForAChild"
}
for _ in $(seq 100); do
  alive || break
  sleep 0.1
done
if alive; then
  fail "the child $child outlived the program"
fi
echo "watchdog: the hung case ended after $took s, named with its stacks and its child"
