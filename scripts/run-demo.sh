#!/usr/bin/env bash
# Starts the demo station (when it has been built) and the player; the station
# stops when the player exits.
#   scripts/run-demo.sh [build folder]   (default: build)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
player=$build/src/ilvo-fm
station=$build/tools/demo-station/ilvo-demo-station

if [[ ! -x $player ]]; then
  echo "run: no player at $player; build first (make build)" >&2
  exit 1
fi
if [[ -z ${DISPLAY:-}${WAYLAND_DISPLAY:-}${QT_QPA_PLATFORM:-} ]]; then
  echo "run: no display to show the player on (over SSH?): start it from a desktop session," >&2
  echo "run: or with ssh -X; \`make test\` brings a display of its own." >&2
  exit 1
fi

station_pid=
station_out=$(mktemp)
stop_station() {
  if [[ -n $station_pid ]]; then
    kill "$station_pid" 2>/dev/null || true
    wait "$station_pid" 2>/dev/null || true
  fi
  rm -f "$station_out"
}
trap stop_station EXIT

if [[ -x $station ]]; then
  "$station" --profile "$root/station/demo.json" --quiet > >(tee "$station_out") 2>&1 &
  station_pid=$!
  # Its own "ready" line, not just any answer on its ports: another copy of the
  # station (a `make run` or `make test` still going) would answer those too.
  until grep -q '^ilvo-demo-station ready:' "$station_out"; do
    if ! kill -0 "$station_pid" 2>/dev/null; then
      echo "run: the demo station could not start; is another \`make run\` (its player may be in the" >&2
      echo "run: tray: Quit it there), \`make test\` or \`make bench\` using its ports 18471-18473?" >&2
      exit 1
    fi
    sleep 0.1
  done
else
  echo "run: no demo station at $station; the player starts without it"
fi

# Chromium's sandbox cannot run as root.
if [[ $(id -u) == 0 ]]; then
  export QTWEBENGINE_DISABLE_SANDBOX=1
fi
echo "run: Quit in the tray menu (without a tray: Close on the minimised window), or Ctrl+C here,"
echo "run: ends the player and the demo station."
status=0
"$player" "${@:2}" || status=$?
exit "$status"
