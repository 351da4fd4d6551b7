#!/usr/bin/env bash
# Installs what is missing, builds studydesk and Jotpad, and starts studydesk on the demo bank.
set -euo pipefail
cd "$(dirname "$0")/.."
./tools/install-deps.sh
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSD_BUILD_TESTS=OFF -DSD_BUILD_BENCH=OFF
cmake --build build -j "$jobs" --target studydesk Jotpad demo_bank
exec ./build/app/studydesk "$@"
