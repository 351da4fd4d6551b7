#!/usr/bin/env bash
# Builds the tests that start threads with ThreadSanitizer in build-tsan/ (its own build folder,
# never build-test/), runs each of them several times and counts ThreadSanitizer's reports.
# Exits 0 only when there is none and every run passed.
#   SD_JOBS=<n>         build jobs and tests run at a time (default 3)
#   SD_TSAN_REPEAT=<n>  runs of each test (default 5)
#   SD_TSAN_TESTS="a b" only these tests (default: the list below)
#   SD_TSAN_PENDING=1   the pending tests below as well
# tests/tsan.supp is given to every run through TSAN_OPTIONS. It names only frames of Qt and
# of the system's libraries, whose code is not built for ThreadSanitizer; a report with a frame
# of ours is never suppressed there, it is fixed.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

# Every test that starts threads: BackgroundJob and BackgroundFree, QThread, std::thread, the
# bank's prepared open, the media engine and the remuxer, sync, backup and repair, downloads,
# the loopback HTTP server's thread, the note book's calendar thread and store.
tests=(
  tst_backgroundjob tst_backgroundwork tst_threads tst_sqliteclass tst_durablefile tst_driver
  tst_data_merge tst_data_html tst_data_pagecache tst_data_loaders
  tst_sync tst_synccrash tst_webrequest tst_safeunzip tst_subjectcatalogue tst_backuprestore tst_datarepair
  tst_mediaengine tst_enginequeues tst_soundreadings tst_remuxer
  tst_mediamodule tst_videodownloader tst_videolibrary tst_videonginx tst_videorow
  jotpad_store jotpad_lunar jotpad_cellbuilder
  tst_recordlists tst_searchpage tst_listtrial
  tst_practicepage tst_quickrecitation tst_modulehost
  tst_platformlayer tst_publicdata
  tst_bankhome_maintenance tst_bankhome_examguide
  tst_viewreport tst_learnreport tst_reporttools
  tst_testsites tst_sparecomponents
  tst_testhttpserver tst_webdownload tst_feedback tst_skillpractice
)
# Pending: these test the per-page reader thread (core/DataToUiThreadClass), which is being
# replaced by one bank reader on BackgroundJob; its tests go or move with it. Its queue is
# guarded by Qt's mutex, which ThreadSanitizer cannot see, so they report races it cannot sort.
pending=(tst_data_worker tst_data_stress)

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
