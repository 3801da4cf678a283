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

station_pid=
stop_station() {
  if [[ -n $station_pid ]]; then
    kill "$station_pid" 2>/dev/null || true
    wait "$station_pid" 2>/dev/null || true
  fi
}
trap stop_station EXIT

if [[ -x $station ]]; then
  "$station" --profile "$root/station/demo.json" --quiet &
  station_pid=$!
  # Wait until the web-site port answers, so the player's first requests land.
  port=$(sed -n 's/.*"website": *"http:\/\/127\.0\.0\.1:\([0-9]*\)".*/\1/p' "$root/station/demo.json")
  for _ in $(seq 50); do
    if [[ -z $port ]] || (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
      break
    fi
    kill -0 "$station_pid" 2>/dev/null || { echo "run: the demo station did not start" >&2; exit 1; }
    sleep 0.1
  done
else
  echo "run: no demo station at $station; the player starts without it"
fi

# Chromium's sandbox cannot run as root.
if [[ $(id -u) == 0 ]]; then
  export QTWEBENGINE_DISABLE_SANDBOX=1
fi
status=0
"$player" "${@:2}" || status=$?
exit "$status"
