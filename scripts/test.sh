#!/usr/bin/env bash
# Sets up a fresh machine, builds our code with AddressSanitizer and UndefinedBehaviorSanitizer
# (warnings are errors), and runs every test: unit tests and the integration tests that need an X
# display, PulseAudio, the accessibility bus and a Secret Service, all started here.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

export CCACHE_BASEDIR="$PWD"
build=build/test
# Line tables are all the debug information the sanitizers' reports need (function, file and
# line); full debug information would triple the build's size on disk.
optimized="-O2 -g1 -DNDEBUG"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="$optimized" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$optimized" \
  -DPARLAVINETTO_SANITIZE=ON -DPARLAVINETTO_WERROR=ON
cmake --build "$build"

exec dbus-run-session -- bash scripts/test-session.sh "$build"
