#!/usr/bin/env bash
# Builds the program and its tests with ThreadSanitizer in build-tsan/ (its own build folder,
# never build-test/), checks first that the checker sees races of our own code (tsan_canary:
# each of its programs has one and must be reported), then runs every test several times and
# counts ThreadSanitizer's reports. Exits 0 only when the canaries are reported, the tests give
# no report and every run passed.
#   SD_JOBS=<n>         build jobs and tests run at a time (default 3)
#   SD_TSAN_REPEAT=<n>  runs of each test, in both passes (default 5)
#   SD_TSAN_TESTS="a b" only these tests (default: every test CTest knows)
#
# What the checker is told (SD_TSAN_OPTIONS below):
# * ignore_noninstrumented_modules=1: memory touched through the C library's functions
#   (malloc and free, memcpy, memset, string functions) is not checked. Qt is not built for
#   ThreadSanitizer and orders its own data under its own locks (QMutex, the event queue), which
#   the checker cannot see; what Qt's code reads and writes reaches the checker only through
#   those functions, so checking them reports Qt's own lists as races. Every plain read and
#   write of our code (and of the Qt templates and inline functions compiled into it) is
#   checked, and every lock the checker can see (std::mutex, pthread mutexes and conditions,
#   thread start and join, eventfd) orders them, in our code and in Qt's alike. What this
#   leaves unchecked: a block freed or copied with those functions while another thread still
#   uses it (the address sanitizer build catches the use after a free).
# * tests/tsan.supp: suppressions, for frames of Qt and the system's libraries only.
#
# The second pass (SD_TSAN_QT_TESTS, the threaded tests) runs without
# ignore_noninstrumented_modules, with tests/tsan-qt.supp: there the checker also sees what
# Qt's code allocates, frees and copies through the C library, so a Qt value (QString,
# QByteArray, QImage) assigned on one thread while another copies it is reported (tsan_canary
# qvalue: seen by this pass only; the first pass sees a QString raced in our own code, such as
# a move into it, tsan_canary qmove, but not one whose write is made wholly in Qt's code). Qt's
# own locks stay unseen there too, so Qt's internal hand-overs look like races; tests/tsan-qt.supp
# names the Qt functions where each such report was read and found to be one. Neither pass sees
# a race inside Qt's own code on memory Qt keeps for itself without the C library (a plain
# member of a Qt object written out of line).
#   SD_TSAN_QT_TESTS="a b" the second pass's tests (default: the job owner's, the bank reader's,
#                          the bank writer's and the report window's). Not the synchronisation's:
#                          there this pass reports Qt's own network threads' hand-overs (about 190
#                          in a run, nearly all on the threads Qt starts for HTTP, D-Bus and the
#                          bearer, where none of our code runs), which no suppression can name
#                          without hiding a Qt value raced by our own code too.
#
# Canaries above the data layer: tst_sync and tst_viewreport hold a race of each kind on
# purpose (their tsanCanary, run with SD_TSAN_CANARY=plain|qvalue; skipped otherwise) between a
# thread of their layer's work (the import's progress on the writer's thread, the quick report's
# read on the reader's thread) and the GUI thread, in their own programs with everything those
# load: the first pass must report the plain one, the second pass both.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
./tools/install-deps.sh

jobs=${SD_JOBS:-3}
repeat=${SD_TSAN_REPEAT:-5}

cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSD_TSAN=ON -DSD_SANITIZE=OFF \
  -DSD_BUILD_TESTS=ON -DSD_BUILD_BENCH=OFF >/dev/null
cmake --build build-tsan -j "$jobs"
if [ -n "${SD_TSAN_TESTS:-}" ]; then
  read -r -a tests <<<"$SD_TSAN_TESTS"
else
  mapfile -t tests < <(ctest --test-dir build-tsan -N | sed -n 's/^ *Test *#[0-9]*: //p')
fi

logs=$root/build-tsan/tsan-logs
rm -rf "$logs"
mkdir -p "$logs"
export SD_TSAN_OPTIONS="ignore_noninstrumented_modules=1 suppressions='$root/tests/tsan.supp' halt_on_error=0 second_deadlock_stack=1 history_size=4"

# Whether the reports written to <log>.<pid> hold one whose later access (the report's first
# stack) was made in the canary's source file: a report of something else (a hand-over of Qt's
# that the second pass now and then reports in the same program, such as a QObject's guard count
# freed on one thread after a job's thread let go of it) does not stand for the canary's race.
# awk reads the files itself (no pipe that pipefail could fail).
reported() { # <log> <source file name>
  awk -v src="$2" '
    /^WARNING: ThreadSanitizer:/ { armed = 1; first = 0; next }
    armed && /^  [A-Z].* by .*:$/ { armed = 0; first = 1; next }
    first && /^$/ { first = 0 }
    first && index($0, src) { found = 1 }
    END { exit found ? 0 : 1 }' "$1".* 2>/dev/null
}

# The canaries: each case must be reported, in each pass, on every run, however busy the
# machine (each waits for the other thread's step, never for a time, where the order matters).
# durable and bankjob are races beside what every durable write and every bank job does: a lock
# taken there by all threads would hide them. qvalue's write is made in Qt's code, which only
# the second pass checks.
canary=$root/build-tsan/tests/core/tsan_canary
firstCases=(plain job destroyed vector unrelated qmove durable bankjob wake)
secondCases=(plain job destroyed vector unrelated qvalue qmove durable bankjob wake)
missed=0
for case in "${firstCases[@]}"; do
  TSAN_OPTIONS="$SD_TSAN_OPTIONS log_path='$logs/canary.$case.tsan'" "$canary" "$case" >"$logs/canary.$case.out" 2>&1 || true
  if ! reported "$logs/canary.$case.tsan" tsan_canary.cpp:; then
    echo "The race checker missed the race of tsan_canary $case: its options or suppressions hide our own races."
    missed=$((missed + 1))
  fi
done
export SD_TSAN_QT_OPTIONS="suppressions='$root/tests/tsan-qt.supp' halt_on_error=0 second_deadlock_stack=1 history_size=4"
for case in "${secondCases[@]}"; do
  TSAN_OPTIONS="$SD_TSAN_QT_OPTIONS log_path='$logs/canary-qt.$case.tsan'" "$canary" "$case" >"$logs/canary-qt.$case.out" 2>&1 || true
  if ! reported "$logs/canary-qt.$case.tsan" tsan_canary.cpp:; then
    echo "The second pass missed the race of tsan_canary $case: tests/tsan-qt.supp hides our own races."
    missed=$((missed + 1))
  fi
done

# The canaries of the layers above the data layer: one test function run in the test's own
# program, with the environment and folder CTest gives it.
run_layer_canary() { # <test> <kind> <options> <log>
  local test=$1 kind=$2 options=$3 log=$4
  local command
  command=$(ctest --test-dir build-tsan -R "^${test}\$" --show-only=json-v1 | python3 -c '
import json, shlex, sys
test = json.load(sys.stdin)["tests"][0]
props = {p["name"]: p["value"] for p in test.get("properties", [])}
print(" ".join(["cd", shlex.quote(props.get("WORKING_DIRECTORY", ".")), "&&", "env"]
               + [shlex.quote(e) for e in props.get("ENVIRONMENT", [])]
               + [shlex.quote(a) for a in test["command"]] + ["tsanCanary"]))')
  (export SD_TSAN_CANARY="$kind" TSAN_OPTIONS="$options log_path='$log'"; eval "$command") >"${log%.tsan}.out" 2>&1 || true
  if ! reported "$log" TsanCanary.h:; then
    echo "The race checker missed the $kind canary of $test ($log)."
    return 1
  fi
}
layerCanaries=0
for test in tst_sync tst_viewreport; do
  run_layer_canary "$test" plain "$SD_TSAN_OPTIONS" "$logs/canary.$test.plain.tsan" || missed=$((missed + 1))
  for kind in plain qvalue; do
    run_layer_canary "$test" "$kind" "$SD_TSAN_QT_OPTIONS" "$logs/canary-qt.$test.$kind.tsan" || missed=$((missed + 1))
  done
  layerCanaries=$((layerCanaries + 3))
done
[ "$missed" -eq 0 ] || exit 1
echo "The race checker reports each of the ${#firstCases[@]} canary races, and its second pass each of the ${#secondCases[@]};"
echo "the canaries of the synchronisation and the report window: $layerCanaries of $layerCanaries reported (plain: both passes, Qt value: the second)."

# One ctest run per test and repetition; each writes its reports to files of its own.
run_one() {
  local name=$1 rep=$2 logs=$3
  local out=$logs/$name.$rep
  TSAN_OPTIONS="$SD_TSAN_OPTIONS log_path='$out.tsan'" ctest --test-dir build-tsan -R "^${name}\$" --output-on-failure >"$out.ctest" 2>&1 || echo failed >"$out.failed"
}
export -f run_one
for rep in $(seq 1 "$repeat"); do
  for name in "${tests[@]}"; do
    echo "$name $rep $logs"
  done
done | xargs -P "$jobs" -L 1 bash -c 'run_one "$@"' _

total=0
failures=0
for name in "${tests[@]}"; do
  count=$(find "$logs" -name "$name.*.tsan.*" -exec cat {} + | grep -c '^WARNING: ThreadSanitizer:' || true)
  failed=$(find "$logs" -name "$name.*.failed" | wc -l)
  total=$((total + count))
  failures=$((failures + failed))
  printf '%-28s %4d reports  %d of %d runs failed\n' "$name" "$count" "$failed" "$repeat"
done
echo "ThreadSanitizer reports: $total in ${#tests[@]} tests x $repeat runs; failed runs: $failures (logs in $logs)"

# The second pass: the threaded tests, SD_TSAN_REPEAT times each, with Qt's C-library calls
# checked.
read -r -a qtTests <<<"${SD_TSAN_QT_TESTS:-tst_backgroundjob tst_data_reader tst_data_writer tst_viewreport}"
qtTotal=0
for name in "${qtTests[@]}"; do
  count=0
  failed=0
  for rep in $(seq 1 "$repeat"); do
    out=$logs/qt.$name.$rep
    TSAN_OPTIONS="$SD_TSAN_QT_OPTIONS log_path='$out.tsan'" ctest --test-dir build-tsan -R "^${name}\$" --output-on-failure >"$out.ctest" 2>&1 || failed=$((failed + 1))
    count=$((count + $(cat "$out".tsan.* 2>/dev/null | grep -c '^WARNING: ThreadSanitizer:' || true)))
  done
  qtTotal=$((qtTotal + count))
  failures=$((failures + failed))
  printf '%-28s %4d reports  %d of %d runs failed (second pass)\n' "$name" "$count" "$failed" "$repeat"
done
echo "Second pass: $qtTotal reports in ${#qtTests[@]} tests x $repeat runs"
[ "$total" -eq 0 ] && [ "$qtTotal" -eq 0 ] && [ "$failures" -eq 0 ]
