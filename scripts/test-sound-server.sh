#!/usr/bin/env bash
# The sound server of the test session, started by scripts/test-session.sh and stopped and
# started again by the tests of a sound server that goes away. "speaker" is the default output
# (its monitor is system audio); whatever is played into "micfeed" is what the ordinary input
# "virtmic" records. Runs with the session's XDG_RUNTIME_DIR and PULSE_RUNTIME_PATH.
#
#   test-sound-server.sh start|stop
set -euo pipefail

case "${1:-}" in
start)
  pulseaudio -n --daemonize=yes --exit-idle-time=-1 --disallow-exit --log-target=file:"$XDG_RUNTIME_DIR/pulse.log" \
    -L "module-native-protocol-unix auth-anonymous=1" \
    -L "module-null-sink sink_name=speaker" \
    -L "module-null-sink sink_name=micfeed" \
    -L "module-remap-source source_name=virtmic master=micfeed.monitor"
  for _ in $(seq 100); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
  pactl set-default-sink speaker
  pactl set-default-source virtmic
  ;;
stop)
  pulseaudio --kill >/dev/null 2>&1 || true
  for _ in $(seq 100); do pulseaudio --check >/dev/null 2>&1 || break; sleep 0.1; done
  ;;
*)
  echo "usage: $0 start|stop" >&2
  exit 2
  ;;
esac
