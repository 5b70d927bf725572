#!/usr/bin/env bash
# Sets up a fresh machine, builds the application (release build) and starts it in the tray of
# the current X session.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

export CCACHE_BASEDIR="$PWD"
build=build/release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" --target parlavinetto
exec "$build/src/parlavinetto" "$@"
