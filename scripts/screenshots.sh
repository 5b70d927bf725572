#!/usr/bin/env bash
# Renders every window of the application in its main states, with a light and with a dark
# palette, to PNG files, without a desktop (Qt's offscreen platform on a 1280 by 800 screen), and
# prints the folder they are in.
#
#   bash scripts/screenshots.sh [OUTPUT_FOLDER [NAME_FILTER]]
#
# It builds the screenshot program in build/test when that build exists, else in its own build
# folder build/screenshots.
set -euo pipefail
cd "$(dirname "$0")/.."

export CCACHE_BASEDIR="$PWD"
build=build/test
if [ ! -f "$build/CMakeCache.txt" ]; then
  build=build/screenshots
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-4}" cmake --build "$build" --target parlavinetto_screenshots >/dev/null

output="${1:-$(mktemp -d /tmp/parlavinetto-screenshots.XXXXXX)}"
mkdir -p "$output"
config="$PWD/tests/screenshots/screen.json"
# What the application's managers log while the scenes are made goes to a file beside the pictures.
if ! QT_QPA_PLATFORM="offscreen:configfile=$config" "$build/tests/parlavinetto_screenshots" "$output" "${2:-}" \
    >"$output/screenshots.log" 2>&1; then
  tail -n 20 "$output/screenshots.log" >&2
  exit 1
fi
tail -n 1 "$output/screenshots.log"
