#!/usr/bin/env bash
# Room-count figures of one game server process: for each client count
# (4 clients per room) start hokm-server on loopback with batch stamps, run
# hokm-loadtest against it until every client is in a match, warm up 20 s,
# measure 20 s, and print the server's CPU, memory per connection and the
# p50/p99 delay of TargetTurnTimer from the server's send to the client's read.
#
#   bench/server/room_figures.sh [BUILD_DIR] [CLIENTS...]
#   e.g. bench/server/room_figures.sh build 4000 8000 9000 10000 12000
#
# Every human seat thinks 2.5..5.5 s per card, so its turn timer ticks every
# 0.1 s for most of the match. Bounded: each run ends within about a minute.
# CLUSTER_DSN turns the shared matchmaking on (every search goes through it):
#   scripts/services sh -c 'CLUSTER_DSN="$HOKM_TEST_PG_DSN" bench/server/room_figures.sh build-release 8000'
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
shift || true
counts=("$@")
[ ${#counts[@]} -eq 0 ] && counts=(4000 8000 10000)
. bench/server/server_start.sh
loadtest=$build/apps/hokm-loadtest/hokm-loadtest
for clients in "${counts[@]}"; do
  extra=()
  [ -n "${CLUSTER_DSN:-}" ] && extra=(--server-cluster-dsn "$CLUSTER_DSN")
  start_server "$build" 1 --stamp-batches --frame-rate 1000 "${extra[@]}"
  echo "== $clients clients ($((clients / 4)) rooms)"
  timeout 150 "$loadtest" --port "$server_port" --clients "$clients" --think-ms 5500 --think-jitter-ms 3000 \
    --measure-seconds 20 --warmup-seconds 20 --threads 4 --frame-rate 500 --connect-per-frame 100 \
    --server-pid "$server_pid" --time-limit 140 | grep -E "TargetTurnTimer|server:|never" || true
  stop_server
done
