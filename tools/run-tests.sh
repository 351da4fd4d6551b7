#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and UBSan, runs every test.
# SD_JOBS=<n> sets how many cores to use; by default the cores this shell may run on (nproc),
# fewer where the control group's CPU quota allows fewer. The build runs one job more than
# that; the tests run two per core, as they spend about two fifths of their time waiting (timers,
# syncs to disk, the loopback servers), not computing.
set -euo pipefail
cd "$(dirname "$0")/.."
./tools/install-deps.sh
cores=${SD_JOBS:-}
if [ -z "$cores" ]; then
  cores=$(nproc 2>/dev/null || echo 2)
  if [ -r /sys/fs/cgroup/cpu.max ]; then
    read -r quota period < /sys/fs/cgroup/cpu.max || true
    if [ "${quota:-max}" != max ] && [ "${period:-0}" -gt 0 ]; then
      allowed=$(( (quota + period - 1) / period ))
      if [ "$allowed" -lt "$cores" ]; then cores=$allowed; fi
    fi
  fi
fi
if [ "$cores" -lt 1 ]; then cores=1; fi
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSD_SANITIZE=ON -DSD_BUILD_TESTS=ON -DSD_BUILD_BENCH=ON
cmake --build build-test -j "$((cores + 1))"
cd build-test
status=0
rm -f Testing/Temporary/LastTestsFailed.log
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$((cores * 2))" "$@" || status=$?
if [ "$status" -ne 0 ]; then
  ../tools/failed-tests.sh .
fi
exit "$status"
