#!/usr/bin/env bash
# Sets up, builds and runs every test, headless, under AddressSanitizer and
# UndefinedBehaviorSanitizer. The test build has its own folder
# (build-test/) and builds what the tests run: the test programs, the fuzz
# targets' corpus replays and the program itself, not the benchmarks; the
# run command and the benchmarks keep the optimised build in build/.
set -euo pipefail
cd "$(dirname "$0")/.."
start=$(date +%s)
bash scripts/setup.sh
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DHF_SANITIZE=ON -DHF_BUILD_BENCHMARKS=OFF >/dev/null
# The build's output is also kept in build-test/build.log, for the compiler's
# warnings to be counted (CI fails on one; this command does not, as a newer
# compiler may warn where this one does not).
cmake --build build-test --parallel "$(nproc)" 2>&1 | tee build-test/build.log
built=$(date +%s)
export QT_QPA_PLATFORM=offscreen
cd build-test
status=0
ctest --output-on-failure --parallel "$(nproc)" --timeout 300 || status=$?
end=$(date +%s)
echo "test.sh: set-up and build took $((built - start)) s, the tests $((end - built)) s;" \
     "$((end - start)) s in all on $(nproc) cores"
exit "$status"
