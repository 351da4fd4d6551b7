#!/usr/bin/env bash
# Installs what is missing, builds studydesk and Jotpad in build-demo/ (a folder of its own, so
# the options it sets never reach a build made by hand in build/), and starts studydesk on the
# demo bank. Afterwards both start without the script: ./build-demo/app/studydesk and
# ./build-demo/app/Jotpad (on a graphical display).
set -euo pipefail
cd "$(dirname "$0")/.."
./tools/install-deps.sh
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build-demo -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSD_BUILD_TESTS=OFF -DSD_BUILD_BENCH=OFF
cmake --build build-demo -j "$jobs" --target studydesk Jotpad demo_bank
exec ./build-demo/app/studydesk "$@"
