#!/usr/bin/env bash
# The wait for a match at low traffic with the matchmaking shared through
# PostgreSQL, against one process matching alone. Players arrive one at a time
# at a steady pace, every seat is human (no test bots). Run it under
# scripts/services (it needs HOKM_TEST_PG_DSN):
#
#   scripts/services bench/server/cluster_wait.sh [BUILD_DIR] [ARRIVAL_MS] [PLAYERS]
#   e.g. scripts/services bench/server/cluster_wait.sh build-release 500 60
#
# Runs: one process alone; one process with the shared matchmaking; four
# processes on one port with it; two groups of two processes on 127.0.0.1 and
# 127.0.0.2 (two hosts; the load test spreads arrivals over both like a
# round-robin balancer). Prints per run the load test's match wait line, the
# clients seated, the moves to the process holding the room, and for the
# shared runs the database statements and their time per search.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
arrival=${2:-500}
players=${3:-60}
: "${HOKM_TEST_PG_DSN:?run under scripts/services}"
. bench/server/server_start.sh
loadtest=$build/apps/hokm-loadtest/hokm-loadtest
limit=$(( players * arrival / 1000 + 60 ))

# A fresh schema per run (schema_dsn NAME), so no run sees another's searches.
schema_dsn() {
  local schema="hokm_bench_$$_$1"
  psql "$HOKM_TEST_PG_DSN" -q -c "CREATE SCHEMA $schema" >/dev/null
  echo "$HOKM_TEST_PG_DSN options='-csearch_path=$schema'"
}

# Sums the "Shared matchmaking:" lines of the given logs per search.
database_cost() {
  cat "$@" | sed -n 's/.*Shared matchmaking: \([0-9]*\) searches, [0-9]* rooms formed here, \([0-9]*\) statements taking \([0-9.]*\) ms in \([0-9.]*\) s.*/\1 \2 \3 \4/p' |
    awk '{s += $1; q += $2; ms += $3; t = ($4 > t ? $4 : t)} END {
      if (s > 0) printf "database: %d searches, %d statements (%.1f per search), %.1f ms (%.2f ms per search), over %.0f s, background included\n", s, q, q / s, ms, ms / s, t }'
}

play() {  # play LABEL LOADTEST_ARGS...
  local label=$1
  shift
  echo "== $label, one player every $arrival ms, $players players"
  timeout $((limit + 30)) "$loadtest" --clients "$players" --arrival-ms "$arrival" --think-ms 20 --load-ms 20 \
    --time-limit "$limit" "$@" | grep -E "^match wait|^matches finished|^moved|time limit" || true
}

# The background cost: one idle process with the shared matchmaking for 10 s.
dsn=$(schema_dsn idle)
start_server "$build" 1 --server-cluster-dsn "$dsn"
sleep 10
log=$server_log
kill -TERM "$server_pid"; wait "$server_pid" || true
sed -n 's/.*Shared matchmaking: .* \([0-9]*\) statements taking \([0-9.]*\) ms in \([0-9.]*\) s.*/idle process: \1 statements, \2 ms in \3 s (heartbeat, lapsed processes, rooms)/p' "$log"
rm -f "$log"

start_server "$build" 1 --time-scale 100
play "1 process, alone" --port "$server_port"
stop_server

for n in 1 4; do
  dsn=$(schema_dsn "p$n")
  start_server "$build" "$n" --time-scale 100 --server-cluster-dsn "$dsn"
  log=$server_log
  play "$n process(es), shared matchmaking" --port "$server_port"
  kill -TERM "$server_pid"; wait "$server_pid" || true
  database_cost "$log"
  rm -f "$log"
done

# Two hosts: a group of two processes on each loopback address.
dsn=$(schema_dsn hosts)
start_server "$build" 2 --time-scale 100 --server-cluster-dsn "$dsn" --server-address 127.0.0.1
first_pid=$server_pid first_port=$server_port first_log=$server_log
start_server "$build" 2 --time-scale 100 --server-cluster-dsn "$dsn" --server-address 127.0.0.2
play "2 hosts x 2 processes, shared matchmaking" --spread-to "127.0.0.1:$first_port,127.0.0.2:$server_port"
kill -TERM "$first_pid" "$server_pid"; wait "$first_pid" "$server_pid" || true
database_cost "$first_log" "$server_log"
rm -f "$first_log" "$server_log"
