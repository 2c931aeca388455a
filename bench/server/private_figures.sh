#!/usr/bin/env bash
# Private tables beside public rooms on one game server process: for each
# client count, the same load (4 clients per table, every seat a headless
# player thinking 2.5..5.5 s per card) once through matchmaking and once at
# private tables (one client creates, three join by its code); each run warms
# up 20 s with every client in a match, then measures 20 s of the server's CPU
# and memory. The private runs also give the time from the host's start to
# its first dealt card (the entry fee, the match found, the views loaded and
# the hakem chosen), at light load and under the full load.
#
#   bench/server/private_figures.sh [BUILD_DIR] [CLIENTS...]
#   e.g. bench/server/private_figures.sh build-release 40 4000
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
shift || true
counts=("$@")
[ ${#counts[@]} -eq 0 ] && counts=(40 4000)
. bench/server/server_start.sh
loadtest=$build/apps/hokm-loadtest/hokm-loadtest
for clients in "${counts[@]}"; do
  for mode in public private; do
    start_server "$build" 1 --frame-rate 1000
    echo "== $clients clients ($((clients / 4)) $([ "$mode" = private ] && echo "private tables" || echo "public rooms"))"
    flags=()
    [ "$mode" = private ] && flags=(--private-tables)
    timeout 150 "$loadtest" --port "$server_port" --clients "$clients" "${flags[@]}" --think-ms 5500 \
      --think-jitter-ms 3000 --measure-seconds 20 --warmup-seconds 20 --threads 4 --frame-rate 500 \
      --connect-per-frame 100 --server-pid "$server_pid" --time-limit 140 |
      grep -E "server:|start to|never" || true
    stop_server
  done
done
