#!/usr/bin/env bash
# Builds the benchmarks in a release build of their own and runs them inside the test session
# (scripts/test-session.sh: the X display with a tray, PulseAudio with the virtual microphone,
# the accessibility bus and a Secret Service), each BENCH_REPETITIONS times (default 3). The run
# ends with the summary table: measure, ours, baseline (measured in the same repetition), their
# ratio and its spread over the repetitions. The whole report is also written as JSON to
# build/bench/benchmarks.json.
#
#   bash bench/run.sh [--benchmark_filter=REGEX] [OTHER BENCHMARK ARGUMENT...]
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

export CCACHE_BASEDIR="$PWD"
build=build/bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" --target parlavinetto_bench

exec dbus-run-session -- bash scripts/test-session.sh "$build" bench/parlavinetto_bench \
  --benchmark_repetitions="${BENCH_REPETITIONS:-3}" \
  --benchmark_out=benchmarks.json --benchmark_out_format=json "$@"
