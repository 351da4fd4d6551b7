#!/usr/bin/env bash
# Builds the tests that start threads with ThreadSanitizer in build-tsan/ (its own build folder,
# never build-test/), runs each of them several times and counts ThreadSanitizer's reports.
# Exits 0 only when there is none and every run passed.
#   SD_JOBS=<n>         build jobs and tests run at a time (default 3)
#   SD_TSAN_REPEAT=<n>  runs of each test (default 5)
#   SD_TSAN_TESTS="a b" only these tests (default: the list below)
#   SD_TSAN_PENDING=1   the pending tests below as well
# tests/tsan.supp is given to every run through TSAN_OPTIONS. It names only frames of Qt and
# of the system's libraries, whose code is not built for ThreadSanitizer; a race in our code
# is fixed, never suppressed.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
./tools/install-deps.sh

# The tests that start threads: BackgroundJob and BackgroundFree, QThread, std::thread, the
# bank's prepared open, the media engine and the remuxer, the note book's calendar thread and
# store, maintenance, the loopback HTTP server's thread, downloads, sync, backup and repair.
# These run with 0 reports:
tests=(
  tst_backgroundjob tst_backgroundwork tst_threads tst_sqliteclass tst_durablefile tst_driver
  tst_questionhtml tst_data_pagecache tst_data_loaders tst_safeunzip
  tst_mediaengine tst_enginequeues tst_soundreadings tst_remuxer tst_mediamodule
  jotpad_store jotpad_lunar jotpad_cellbuilder
  tst_quickrecitation tst_platformlayer tst_publicdata
  tst_bankhome_examguide tst_bankhome_maintenance tst_reporttools
  tst_data_reader tst_data_merge
)
# Pending (run with SD_TSAN_PENDING=1), by what their reports are about:
pending=(
  # The bank reader (core/BankReader) and the pages that read through it. Their own hand-overs
  # are under the hand-over lock (BackgroundJob::handOverLock()); what is left is Qt's own
  # lists changed by several threads under Qt's lock: the GUI thread's posted events (a
  # worker posts a delivery while the GUI thread posts or takes its own), the pool's lists of
  # waiting and ended threads (the reader's threads end as soon as they are idle), Qt's
  # global pool converting large style-sheet images (message boxes, framed dialogs); and
  # values of the bank's driver shared with rows handed to the GUI thread, whose last
  # release is made inside Qt's QVariant. tst_modulehost and tst_datarepair also reach Qt's
  # network stack (below).
  tst_data_stress tst_recordlists tst_searchpage tst_listtrial
  tst_practicepage tst_modulehost tst_viewreport tst_testsites tst_datarepair
  # Qt's network stack (QNetworkAccessManager's own threads, the bearer plugins' D-Bus thread)
  # and our download, sync and request threads handing results over in queued signals, which
  # Qt orders under its own locks.
  tst_webrequest tst_webdownload tst_feedback tst_skillpractice tst_testhttpserver
  tst_sync tst_synccrash tst_subjectcatalogue tst_videodownloader tst_videonginx tst_videorow
  # Qt's global thread pool (image conversion in Qt's GUI library) racing in Qt's list code,
  # whose frames Qt's libraries do not name, and queued signals of the remuxer and backups.
  tst_learnreport tst_sparecomponents tst_videolibrary tst_backuprestore
)

if [ -n "${SD_TSAN_TESTS:-}" ]; then
  read -r -a tests <<<"$SD_TSAN_TESTS"
elif [ "${SD_TSAN_PENDING:-0}" = 1 ]; then
  tests+=("${pending[@]}")
fi
jobs=${SD_JOBS:-3}
repeat=${SD_TSAN_REPEAT:-5}

cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSD_TSAN=ON -DSD_SANITIZE=OFF \
  -DSD_BUILD_TESTS=ON -DSD_BUILD_BENCH=OFF >/dev/null
cmake --build build-tsan -j "$jobs" --target "${tests[@]}"

logs=$root/build-tsan/tsan-logs
rm -rf "$logs"
mkdir -p "$logs"
export SD_TSAN_OPTIONS="suppressions=$root/tests/tsan.supp halt_on_error=0 second_deadlock_stack=1 history_size=4"

# One ctest run per test and repetition; each writes its reports to files of its own.
run_one() {
  local name=$1 rep=$2 logs=$3
  local out=$logs/$name.$rep
  TSAN_OPTIONS="$SD_TSAN_OPTIONS log_path=$out.tsan" ctest --test-dir build-tsan -R "^${name}\$" --output-on-failure >"$out.ctest" 2>&1 || echo failed >"$out.failed"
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
[ "$total" -eq 0 ] && [ "$failures" -eq 0 ]
