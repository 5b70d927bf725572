#!/usr/bin/env bash
# The memory soak: builds the program and the soak driver in a release build of their own
# (build/release) and runs the driver inside the test session. It prints the resident memory of
# the program after each of 500 dictations and each of 5 model reloads, the growth per dictation
# after the warm-up, and what each unload gives back. SOAK_WRAPPER=heaptrack runs the program
# under heaptrack (its profile lands in the current folder).
#
#   bash bench/memory-soak.sh [--dictations N] [--warm-up N] [--reloads N]
set -euo pipefail
cd "$(dirname "$0")/.."

export CCACHE_BASEDIR="$PWD"
build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" -j4 --target parlavinetto_memory_soak

exec dbus-run-session -- bash scripts/test-session.sh "$build" bench/parlavinetto_memory_soak "$@"
