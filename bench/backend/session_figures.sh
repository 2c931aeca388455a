#!/usr/bin/env bash
# Session checks per second of hokm-backend (SQLite) beside its anchor, a
# bare Beast server answering one fixed JSON (bare_json_server), both
# measured by the same client (backend_bench --url), alternating RUNS times.
# Servers on SERVER_CPUS, the client on CLIENT_CPUS.
#   bench/backend/session_figures.sh BUILD_DIR [RUNS] [SERVER_CPUS] [CLIENT_CPUS] [SECONDS]
#   e.g. bench/backend/session_figures.sh build-release 2 6-9 10-13 2
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD=$1 RUNS=${2:-2} SERVER_CPUS=${3:-6-9} CLIENT_CPUS=${4:-10-13} SECONDS_EACH=${5:-2}
# BACKEND: the hokm-backend program to measure (an earlier build, to compare).
BACKEND=${BACKEND:-$BUILD/apps/hokm-backend/hokm-backend}
DIR=$(mktemp -d /tmp/hokm-session-figures.XXXXXX)
PID=""
cleanup() {
  [ -n "$PID" ] && kill "$PID" 2>/dev/null && wait "$PID" 2>/dev/null || true
  rm -rf "$DIR"
}
trap cleanup EXIT
cat > "$DIR/backend.toml" <<EOT
[http]
address = "127.0.0.1"
port = 0
port_file = "$DIR/port"
max_connections_per_address = 2000
[store]
kind = "sqlite"
data_dir = "$DIR/data"
[keys]
api_key = "figures-key"
match_api_key = "figures-match-key"
[accounts]
guests_per_address = 1000000
guests_per_device = 1000000
address_max_failures = 1000000000
EOT
wait_port() { for _ in $(seq 100); do [ -s "$DIR/port" ] && break; sleep 0.1; done; cat "$DIR/port"; }
measure() {
  taskset -c "$CLIENT_CPUS" "$BUILD/bench/backend/backend_bench" --url "127.0.0.1:$1" --api-key figures-key \
    --accounts 1000 --seconds "$SECONDS_EACH" --clients 8,32 | grep -E "guests made|check_session,"
}
for run in $(seq 1 "$RUNS"); do
  rm -f "$DIR/port"
  taskset -c "$SERVER_CPUS" "$BUILD/bench/backend/bare_json_server" --threads 16 --port-file "$DIR/port" >/dev/null &
  PID=$!
  echo "== run $run: bare_json_server (load $(cut -d' ' -f1-3 /proc/loadavg))"
  measure "$(wait_port)"
  kill "$PID"; wait "$PID" 2>/dev/null || true; PID=""
  rm -f "$DIR/port"
  taskset -c "$SERVER_CPUS" "$BACKEND" --config "$DIR/backend.toml" >"$DIR/log" 2>&1 &
  PID=$!
  echo "== run $run: $BACKEND (load $(cut -d' ' -f1-3 /proc/loadavg))"
  measure "$(wait_port)"
  kill "$PID"; wait "$PID" 2>/dev/null || true; PID=""
done
