# Sourced by the server benchmarks: starts hokm-server on a free port with its
# log in a temporary file and waits until its PROCESSES processes listen.
#
#   start_server BUILD_DIR PROCESSES [MORE SERVER FLAGS...]
#
# Sets server_pid, server_port and server_log (empty port: it never listened).
# stop_server ends it and removes the log.
start_server() {
  local build=$1 processes=$2
  shift 2
  server_log=$(mktemp)
  "$build"/apps/hokm-server/hokm-server --port 0 --log-level warning --status-interval 0 \
    --server-max-connections-per-address 0 --server-processes "$processes" "$@" 2>"$server_log" &
  server_pid=$!
  server_port=""
  for _ in $(seq 1 100); do
    server_port=$(sed -n 's/.*Listening on [0-9.]*:\([0-9]*\).*/\1/p' "$server_log" | head -n 1)
    [ -n "$server_port" ] && break
    sleep 0.05
  done
  # Every process listening, or the first ones would take every connection.
  if [ "$processes" -gt 1 ]; then
    for _ in $(seq 1 200); do
      [ "$(grep -c '^\[Server\] Connection cap' "$server_log")" -ge "$processes" ] && break
      sleep 0.05
    done
  fi
}

stop_server() {
  kill -TERM "$server_pid"
  wait "$server_pid" || true
  rm -f "$server_log"
}
