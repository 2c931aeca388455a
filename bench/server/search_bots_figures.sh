#!/usr/bin/env bash
# Turn-timer delay of one game server process whose rooms each hold one
# human (a load-test client that thinks 2.5..5.5 s per card, so its timer
# ticks) and three test bots, with the bots on the fixed policy and on the
# search, alternating. The server's main loop is pinned to SERVER_CPU and
# the process (the search workers) to SERVER_CPUS; the load test runs on
# LOADTEST_CPUS. Prints the p50/p99/max delay of TargetTurnTimer from the
# server's send to the client's read, and the server's CPU.
#
#   bench/server/search_bots_figures.sh BUILD_DIR [ROOMS] [RUNS] [SERVER_CPU] [SERVER_CPUS] [LOADTEST_CPUS] [SERVER FLAGS...]
#   e.g. bench/server/search_bots_figures.sh build-release 300 2 2 2-4 5-8
# Bounded: each run ends within about a minute.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build-release}
rooms=${2:-300}
runs=${3:-2}
cpu=${4:-2}
cpus=${5:-2-4}
loadcpus=${6:-5-8}
shift $(( $# < 6 ? $# : 6 ))
. bench/server/server_start.sh
loadtest=$build/apps/hokm-loadtest/hokm-loadtest
for run in $(seq 1 "$runs"); do
  for policy in rules search; do
    server_log=$(mktemp)
    taskset -c "$cpus" "$build"/apps/hokm-server/hokm-server --port 0 --log-level warning --status-interval 0 \
      --server-max-connections-per-address 0 --server-cpu "$cpu" --bots 3 --bots-policy "$policy" \
      --stamp-batches --frame-rate 1000 "$@" 2>"$server_log" &
    server_pid=$!
    server_port=""
    for _ in $(seq 1 100); do
      server_port=$(sed -n 's/.*Listening on 127\.0\.0\.1:\([0-9]*\).*/\1/p' "$server_log" | head -n 1)
      [ -n "$server_port" ] && break
      sleep 0.05
    done
    echo "== run $run, bots.policy $policy, $rooms rooms ($((rooms * 3)) bots), load $(cut -d' ' -f1-3 /proc/loadavg)"
    timeout 150 taskset -c "$loadcpus" "$loadtest" --port "$server_port" --clients "$rooms" --think-ms 5500 \
      --think-jitter-ms 3000 --measure-seconds 20 --warmup-seconds 10 --threads 2 --frame-rate 500 \
      --connect-per-frame 100 --server-pid "$server_pid" --time-limit 140 | grep -E "TargetTurnTimer|server:|never" || true
    stop_server
  done
done
