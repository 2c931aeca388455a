#!/usr/bin/env bash
# Strength of the search bot against the fixed policy: for each time budget
# per decision, hokm-sim plays MATCHES whole matches with team 0's seats on
# search and team 1's on the fixed policy, the seats swapped for the second
# half (which replays the first half's deals). Each run is one process, so
# one core per decision; the runs go side by side, one per budget. Prints,
# per budget, the search decision times and the share of matches won.
#
#   bench/rules/search_figures.sh [BUILD_DIR] [MATCHES] [BUDGETS_MS...]
#   e.g. bench/rules/search_figures.sh build-release 4000 0.5 1 2 5
#
# Use a Release build. The sample cap is set high so the budget decides; the
# budget counts the thread's processor time (hokm-sim --search-clock cpu), so
# other work on the machine does not change the figures.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build-release}
matches=${2:-4000}
shift 2 || true
budgets=("$@")
[ ${#budgets[@]} -eq 0 ] && budgets=(0.5 1 2 5)
sim=$build/apps/hokm-sim/hokm-sim
dir=$(mktemp -d)
for b in "${budgets[@]}"; do
  "$sim" --matches "$matches" --seed 7 --team0-policy search --team1-policy rules \
    --bots-search-budget-ms "$b" --bots-search-samples 100000 >"$dir/$b.txt" 2>/dev/null &
done
wait
for b in "${budgets[@]}"; do
  echo "== budget $b ms"
  grep -E "^(search|card|trump|team 0 policy)" "$dir/$b.txt"
done
rm -rf "$dir"
