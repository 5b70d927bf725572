#!/usr/bin/env bash
# Fuzzes the readers of outside input under AddressSanitizer and UndefinedBehaviorSanitizer:
# each fuzz target of fuzz/ runs for the given number of seconds (default 300), at most three at
# a time (the machine is shared), from its seed corpus and a working corpus kept in the build
# folder. A finding is left in <build>/fuzz/findings/<target>/ (crash-*, oom-*, timeout-*, with
# the log); the exit status is 1 when there is one.
#
#   bash scripts/fuzz.sh [seconds] [target ...]
#
# The targets are built in the test build (build/test, or $PARLAVINETTO_BUILD) when clang is
# present; $PARLAVINETTO_FUZZ_JOBS sets how many run at a time.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-300}
shift || true
build=${PARLAVINETTO_BUILD:-build/test}
jobs=${PARLAVINETTO_FUZZ_JOBS:-3}
fuzz="$build/fuzz"

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  mapfile -t targets < <(sed -n 's/^ *\([a-z_]*\):[A-Za-z]*)\{0,1\}$/\1/p' fuzz/Targets.cmake)
fi

export CCACHE_BASEDIR="$PWD"
CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-4} cmake --build "$build" --target parlavinetto_fuzz

run() {
  local target=$1 corpus="$fuzz/corpus/$1" findings="$fuzz/findings/$1"
  rm -rf "$findings"
  mkdir -p "$corpus" "$findings"
  "$fuzz/fuzz_$target" "$corpus" "fuzz/corpus/$target" -max_total_time="$seconds" -timeout=30 \
    -rss_limit_mb=2048 -close_fd_mask=1 -print_final_stats=1 -artifact_prefix="$findings/" \
    >"$findings/log.txt" 2>&1
}

for target in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do
    wait -n || true
  done
  echo "fuzzing $target for ${seconds}s"
  run "$target" &
done
wait || true

status=0
for target in "${targets[@]}"; do
  findings="$fuzz/findings/$target"
  found=$(find "$findings" -maxdepth 1 -name 'crash-*' -o -maxdepth 1 -name 'oom-*' -o -maxdepth 1 -name 'timeout-*' \
    -o -maxdepth 1 -name 'leak-*' | sort)
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$findings/log.txt" | tail -1)
  if [ -n "$found" ]; then
    echo "$target: findings after ${runs:-?} runs (see $findings/log.txt):"
    echo "$found"
    status=1
  else
    echo "$target: no finding in ${runs:-?} runs"
  fi
done
exit $status
