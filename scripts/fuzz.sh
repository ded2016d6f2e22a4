#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer into build-fuzz/ and runs
# them for the seconds given (default 60): the target named, or every one,
# side by side (one core each, at most 6 at once). Each starts from its seed
# corpus, fuzz/corpus/<target>/, and keeps going past a fault until its time
# is up. What it finds stays in build-fuzz/fuzz-work/<target>/: new inputs
# in corpus/, faulting inputs in findings/, the run's output in log; the
# repository is never written.
#
#   scripts/fuzz.sh [target] [seconds]
set -euo pipefail
cd "$(dirname "$0")/.."
only=${1:-}
seconds=${2:-60}

bash scripts/setup.sh
# The compiler and its runtime libraries (libFuzzer and the sanitizers),
# which only this script needs.
packages=(clang-14 libclang-rt-14-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

targets=()
for dir in fuzz/corpus/*/; do targets+=("$(basename "$dir")"); done
if [ -n "$only" ]; then
  if [[ ! " ${targets[*]} " =~ " $only " ]]; then
    echo "fuzz.sh: no target \"$only\"; the targets: ${targets[*]}" >&2
    exit 2
  fi
  targets=("$only")
fi

cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DHF_BUILD_FUZZ=ON -DHF_BUILD_BENCHMARKS=OFF >/dev/null
cmake --build build-fuzz --parallel "$(nproc)" --target "${targets[@]/#/fuzz_}"

# The targets' scratch folders go to memory when it can take them (the
# settings writers flush every file they write to disk), all in one folder
# removed at the end: a run the fuzzer ends does not remove its own.
base=/tmp
if [ -d /dev/shm ] && [ -w /dev/shm ]; then base=/dev/shm; fi
TMPDIR=$(mktemp -d "$base/harrowfeld-fuzz.XXXXXX")
export TMPDIR
trap 'rm -rf "$TMPDIR"' EXIT
export QT_QPA_PLATFORM=offscreen
jobs=$(nproc)
((jobs > 6)) && jobs=6
work=build-fuzz/fuzz-work
for target in "${targets[@]}"; do
  while (($(jobs -rp | wc -l) >= jobs)); do wait -n || true; done
  mkdir -p "$work/$target/corpus" "$work/$target/findings"
  echo "fuzz.sh: $target for $seconds s"
  # Qt keeps caches that grow with the fonts and windows it meets, so a leak
  # check after each input of the dialog target scans a large heap every
  # time (ten times slower); its leaks are looked for when its corpus is
  # replayed in the test build.
  extra=()
  [ "$target" = lang_file ] && extra=(-detect_leaks=0)
  # A run longer than 10 s for one input is a hang, and a finding.
  build-fuzz/fuzz/"fuzz_$target" -fork=1 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
      -timeout=10 -max_total_time="$seconds" -print_final_stats=1 "${extra[@]}" \
      -artifact_prefix="$work/$target/findings/" \
      "$work/$target/corpus" "fuzz/corpus/$target" >"$work/$target/log" 2>&1 &
done
wait

status=0
for target in "${targets[@]}"; do
  runs=$(grep -o '^#[0-9]*' "$work/$target/log" | tail -1 | tr -d '#')
  found=$(find "$work/$target/findings" -type f | wc -l)
  echo "fuzz.sh: $target: ${runs:-0} inputs run, $found finding(s) in $work/$target/findings"
  ((found == 0)) || status=1
done
exit "$status"
