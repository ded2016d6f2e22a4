#!/usr/bin/env bash
# Sets up, builds and runs every test, headless, under AddressSanitizer and
# UndefinedBehaviorSanitizer. The test build has its own folder
# (build-test/); the run command and the benchmarks keep the optimised build
# in build/.
set -euo pipefail
cd "$(dirname "$0")/.."
start=$(date +%s)
bash scripts/setup.sh
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DHF_SANITIZE=ON >/dev/null
cmake --build build-test --parallel "$(nproc)"
export QT_QPA_PLATFORM=offscreen
cd build-test
status=0
ctest --output-on-failure --parallel "$(nproc)" --timeout 300 || status=$?
echo "test.sh: set-up, build and tests took $(($(date +%s) - start)) s on $(nproc) cores"
exit "$status"
