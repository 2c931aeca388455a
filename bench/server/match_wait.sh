#!/usr/bin/env bash
# The wait for a match at low traffic, with one server process and with
# several on one port. Players arrive one at a time at a steady pace and every
# seat is human (no test bots), so a room starts when its fourth player
# arrives. With N processes the kernel spreads the arrivals over N separate
# matchmakers, so each fills its rooms N times more slowly.
#
#   bench/server/match_wait.sh [BUILD_DIR] [ARRIVAL_MS] [PLAYERS] [PROCESSES...]
#   e.g. bench/server/match_wait.sh build-release 500 80 1 4
#
# Prints the loadtest's "match wait" line (join request to match found) per
# process count. Matches run at time scale 100 so that they end quickly.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
arrival=${2:-500}
players=${3:-80}
shift 3 || true
counts=("$@")
[ ${#counts[@]} -eq 0 ] && counts=(1 4)
. bench/server/server_start.sh
loadtest=$build/apps/hokm-loadtest/hokm-loadtest
for n in "${counts[@]}"; do
  start_server "$build" "$n" --time-scale 100
  echo "== $n process(es), one player every $arrival ms, $players players"
  timeout 150 "$loadtest" --port "$server_port" --clients "$players" --arrival-ms "$arrival" --think-ms 20 --load-ms 20 \
    --time-limit 120 | grep -E "^match wait|^matches finished|time limit" || true
  stop_server
done
