#!/usr/bin/env bash
# Runs inside a private D-Bus session: starts the services the integration tests use, runs
# CTest, and stops the services again, whatever the outcome.
#
#   dbus-run-session -- bash scripts/test-session.sh BUILD [COMMAND ARGUMENT...]
#
# With a command after the build folder, runs that command (from the build folder) in the same
# session instead of CTest, for one filtered test binary or a benchmark, e.g.
#   ... test-session.sh build/bench bench/parlavinetto_bench --benchmark_filter=WalkFixture
set -euo pipefail
build="$1"
shift
scripts=$(cd "$(dirname "$0")" && pwd)

runtime=$(mktemp -d /tmp/parlavinetto-test.XXXXXX)
chmod 700 "$runtime"
export XDG_RUNTIME_DIR="$runtime"
pids=()

cleanup() {
  PULSE_RUNTIME_PATH="$runtime/pulse" bash "$scripts/test-sound-server.sh" stop || true
  for pid in "${pids[@]}"; do kill "$pid" >/dev/null 2>&1 || true; done
  wait >/dev/null 2>&1 || true
  rm -rf "$runtime"
}
trap cleanup EXIT

# X display with a window manager and a status area (tray).
# The server picks a free display number itself and writes it to the pipe, so that sessions
# started at the same time never race for one number.
mkfifo "$runtime/displayfd"
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$runtime/displayfd" >"$runtime/xvfb.log" 2>&1 &
pids+=($!)
read -r display <"$runtime/displayfd"
for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done
export DISPLAY=":$display"
openbox >"$runtime/openbox.log" 2>&1 &
pids+=($!)
trayer --edge top --align right --widthtype request --height 24 >"$runtime/trayer.log" 2>&1 &
pids+=($!)

# PulseAudio with a virtual microphone and an output (see scripts/test-sound-server.sh).
export PULSE_RUNTIME_PATH="$runtime/pulse"
bash "$scripts/test-sound-server.sh" start

# Accessibility bus and Secret Service. The bus launcher keeps the desktop's accessibility switch
# (org.a11y.Status IsEnabled) in memory, not in the user's desktop settings: it starts off, as on a
# desktop where nobody turned it on, and tests that turn it on change nothing outside the session.
# Applications are started as a desktop starts them, without forcing their accessibility on.
GSETTINGS_BACKEND=memory /usr/libexec/at-spi-bus-launcher --launch-immediately >"$runtime/atspi.log" 2>&1 &
pids+=($!)
# The keyring daemon keeps its keyrings in the runtime folder, so that its login keyring is always
# a fresh one created with this password (an existing one of the user's would stay locked).
mkdir -p "$runtime/keyring-data"
echo -n parlavinetto-test | XDG_DATA_HOME="$runtime/keyring-data" gnome-keyring-daemon --unlock --components=secrets >"$runtime/keyring.env" 2>/dev/null || true

cd "$build"
if [ "$#" -gt 0 ]; then
  "$@"
else
  ctest --output-on-failure --no-tests=error -j "$(nproc)"
fi
