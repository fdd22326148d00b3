#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the fuzz targets with clang's libFuzzer (AddressSanitizer and
# UndefinedBehaviorSanitizer on) and fuzzes each for the given time.
# Usage: [JOBS=N] fuzz/run.sh [SECONDS_PER_TARGET] [TARGET...]
# (default 60 s, every target, one at a time)
# Each target grows a working corpus in build/fuzz/corpus/<name>, seeded from
# fuzz/corpus/<name>; a crash or broken invariant leaves its input in
# build/fuzz/crashes/<name>/ and makes the script fail. Replay one with
#   build/fuzz/fuzz/fuzz_<name> build/fuzz/crashes/<name>/crash-...
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
build=build/fuzz
command -v clang++ >/dev/null || {
  echo "clang++ is needed: apt-get install clang libclang-rt-14-dev" >&2
  exit 2
}
CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKILNMARK_FUZZ=ON -DKILNMARK_TESTS=OFF -DKILNMARK_BENCH=OFF >/dev/null
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for src in fuzz/*_fuzz.cpp; do
    name=$(basename "$src" _fuzz.cpp)
    targets+=("$name")
  done
fi
cmake --build "$build" --target "${targets[@]/#/fuzz_}"

# One target's run; its summary is printed when it ends.
fuzz_one() {
  local name=$1
  local corpus=$build/corpus/$name crashes=$build/crashes/$name scratch
  local log=$build/$name.log
  mkdir -p "$corpus" "$crashes"
  # Memory where it can be: every settings write ends in an fsync.
  scratch=$(mktemp -d /dev/shm/kilnmark-fuzz-XXXXXX 2>/dev/null) ||
    scratch=$(mktemp -d "$PWD/$build/tmp-XXXXXX")
  # The settings targets keep their program folder under TMPDIR; the wrapper
  # gives the run a fixture home, as the tests have.
  if TMPDIR=$scratch sh tests/support/isolated-env.sh "$PWD/$build/homes" \
      "$build/fuzz/fuzz_$name" -max_total_time="$seconds" -max_len=4096 -timeout=10 \
      -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$crashes/" \
      "$corpus" "fuzz/corpus/$name" >"$log" 2>&1; then
    echo "== $name: $(grep -E '^Done [0-9]+ runs' "$log" || tail -n 1 "$log")"
    rm -rf "$scratch"
  else
    rm -rf "$scratch"
    echo "!! $name failed; see $log and $crashes/"
    grep -E 'invariant broken|ERROR: |SUMMARY' "$log" | head -n 5 || true
    return 1
  fi
}

# JOBS targets at a time (default 1).
jobs=${JOBS:-1}
failed=0
running=0
for name in "${targets[@]}"; do
  if [ "$running" -ge "$jobs" ]; then
    wait -n || failed=1
    running=$((running - 1))
  fi
  fuzz_one "$name" &
  running=$((running + 1))
done
while [ "$running" -gt 0 ]; do
  wait -n || failed=1
  running=$((running - 1))
done
exit $failed
