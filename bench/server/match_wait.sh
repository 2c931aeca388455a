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
server=$build/apps/hokm-server/hokm-server
loadtest=$build/apps/hokm-loadtest/hokm-loadtest
for n in "${counts[@]}"; do
  log=$(mktemp)
  "$server" --port 0 --log-level warning --status-interval 0 --server-processes "$n" --time-scale 100 \
    --server-max-connections-per-address 0 2>"$log" &
  pid=$!
  port=""
  for _ in $(seq 1 100); do
    port=$(sed -n 's/.*Listening on 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$log" | head -n 1)
    [ -n "$port" ] && break
    sleep 0.05
  done
  # Every process listening, or the first ones would take every connection.
  for _ in $(seq 1 200); do
    [ "$(grep -c '^\[Server\] Connection cap' "$log")" -ge "$n" ] && break
    sleep 0.05
  done
  echo "== $n process(es), one player every $arrival ms, $players players"
  timeout 150 "$loadtest" --port "$port" --clients "$players" --arrival-ms "$arrival" --think-ms 20 --load-ms 20 \
    --time-limit 120 | grep -E "^match wait|^matches finished|time limit" || true
  kill -TERM "$pid"
  wait "$pid" || true
  rm -f "$log"
done
