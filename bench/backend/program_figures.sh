#!/usr/bin/env bash
# Session-check figures of a hokm-backend program as it runs: starts BACKEND
# with a temporary configuration on a free port (SQLite, or PostgreSQL in a
# schema of its own under HOKM_TEST_PG_DSN), runs backend_bench --url against
# it (1,000 guests made there), then stops it. BACKEND may be a build of an
# earlier commit, to compare before and after a change:
#   scripts/services bench/backend/program_figures.sh BUILD_DIR BACKEND sqlite|postgres [SECONDS]
set -euo pipefail
BUILD=$1 BACKEND=$2 KIND=$3 SECONDS_EACH=${4:-2}
DIR=$(mktemp -d /tmp/hokm-program-figures.XXXXXX)
SCHEMA=""
cleanup() {
  [ -n "${PID:-}" ] && kill "$PID" 2>/dev/null && wait "$PID" 2>/dev/null || true
  [ -n "$SCHEMA" ] && psql "$HOKM_TEST_PG_DSN" -qc "DROP SCHEMA $SCHEMA CASCADE" >/dev/null 2>&1 || true
  rm -rf "$DIR"
}
trap cleanup EXIT
if [ "$KIND" = postgres ]; then
  SCHEMA="figures_$$"
  psql "$HOKM_TEST_PG_DSN" -qc "CREATE SCHEMA $SCHEMA" >/dev/null
fi
# Only settings every version knows, so an earlier build reads the file too;
# the limits a newer build has are raised by its own flags below.
cat > "$DIR/backend.toml" <<EOT
[http]
address = "127.0.0.1"
port = 0
port_file = "$DIR/port"
[store]
kind = "$KIND"
data_dir = "$DIR/data"
pg_dsn = "${HOKM_TEST_PG_DSN:-} options=-csearch_path=$SCHEMA"
pool_size = 36
[keys]
api_key = "figures-key"
match_api_key = "figures-match-key"
EOT
FLAGS=()
if "$BACKEND" --help 2>&1 | grep -q guests-per-address; then
  FLAGS=(--http-max-connections-per-address 2000 --accounts-guests-per-address 1000000
         --accounts-guests-per-device 1000000 --accounts-address-max-failures 1000000000)
fi
"$BACKEND" --config "$DIR/backend.toml" "${FLAGS[@]}" >"$DIR/log" 2>&1 &
PID=$!
for _ in $(seq 100); do [ -s "$DIR/port" ] && break; sleep 0.1; done
echo "== $BACKEND ($KIND)"
"$BUILD/bench/backend/backend_bench" --url "127.0.0.1:$(cat "$DIR/port")" --api-key figures-key \
  --accounts 1000 --seconds "$SECONDS_EACH"
