#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and UBSan, runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
./tools/install-deps.sh
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DSD_SANITIZE=ON -DSD_BUILD_TESTS=ON -DSD_BUILD_BENCH=ON
cmake --build build-test -j "$jobs"
cd build-test
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$jobs" "$@"
