#!/usr/bin/env bash
# Room-count figures of several server processes on one port: hokm-server
# --server-processes N (each pinned to its own processor, SO_REUSEPORT), and N
# hokm-loadtest processes of CLIENTS/N clients each, spread over 50 loopback
# source addresses (one address has too few ports for 40,000 connections).
# Each load test warms up 20 s, measures 20 s and prints the p50/p99 delay of
# TargetTurnTimer from the server's send to the client's read; the script adds
# the server processes' CPU share and memory per connection. With several
# processes a few clients may wait for a room in a process that has fewer than
# four searchers, so each load test starts its warm-up at 99 % in a match.
#
#   bench/server/process_figures.sh [BUILD_DIR] [PROCESSES] [CLIENTS...]
#   e.g. bench/server/process_figures.sh build-release 4 40000
#
# Timers as in room_figures.sh: every human seat thinks 2.5..5.5 s per card,
# so its turn timer ticks every 0.1 s for most of the match.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
processes=${2:-4}
shift 2 || true
counts=("$@")
[ ${#counts[@]} -eq 0 ] && counts=(40000)
. bench/server/server_start.sh
loadtest=$build/apps/hokm-loadtest/hokm-loadtest
for clients in "${counts[@]}"; do
  start_server "$build" "$processes" --stamp-batches --frame-rate 1000
  children=$(pgrep -P "$server_pid" | tr '\n' ' ')
  echo "== $clients clients ($((clients / 4)) rooms) on $processes processes (pids $children)"
  outs=()
  for i in $(seq 1 "$processes"); do
    out=$(mktemp)
    outs+=("$out")
    timeout 170 "$loadtest" --port "$server_port" --clients $((clients / processes)) --think-ms 5500 --think-jitter-ms 3000 \
      --measure-seconds 20 --warmup-seconds 20 --threads 2 --frame-rate 500 --connect-per-frame 50 \
      --source-addresses 50 --measure-share 0.99 --time-limit 160 >"$out" 2>&1 &
  done
  # Server CPU and memory over 10 s inside the load tests' measurement windows.
  sleep 26
  ticks() { local t=0; for c in $children; do t=$((t + $(awk '{print $14 + $15}' /proc/"$c"/stat))); done; echo $t; }
  t0=$(ticks); sleep 10; t1=$(ticks)
  rss=0; for c in $children; do rss=$((rss + $(awk '/VmRSS/ {print $2}' /proc/"$c"/status))); done
  conns=0; each=""
  for c in $children; do n=$(ls /proc/"$c"/fd | wc -l); conns=$((conns + n)); each="$each $n"; done
  echo "open descriptors per process:$each"
  echo "server: $(( (t1 - t0) * 100 / $(getconf CLK_TCK) / 10 ))% of one core in total, RSS ${rss} kB," \
       "$((rss * 1024 / (conns > 0 ? conns : 1))) bytes per open descriptor ($conns)"
  wait $(jobs -p | grep -v "^$server_pid$") 2>/dev/null || true
  for out in "${outs[@]}"; do grep -E "TargetTurnTimer|never|finished" "$out" || true; rm -f "$out"; done
  kill -TERM "$server_pid"
  wait "$server_pid" || true
  grep -E "ended|error" "$server_log" | head -n 5 || true  # a process that failed and was started again
  rm -f "$server_log"
done
