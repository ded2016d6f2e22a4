#!/usr/bin/env bash
# Configures build/ and builds the program and what it ships with it (the
# program folder build/bin: harrowfeld and Lang/). The tests build in their
# own folder (scripts/test.sh); the benchmarks build here on request:
#   cmake --build build --target benchmarks
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build build --parallel "$(nproc)" --target harrowfeld
