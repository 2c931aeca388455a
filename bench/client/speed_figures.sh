#!/bin/bash
# The app's speed figures in one run, each measured by its own bench under
# Xvfb at 1080x1920 (Release build with benches):
#   loading scene and intro: processor use (idle_figures.sh);
#   loading scene's first frame to the menu's first frame, a first start and a
#   returning guest (account_startup_bench --new-process: runs 2.. start with
#   only what the data folder kept), and the idle menu's processor use;
#   match frames, p50/p99 of the deal and of tricks, and processor use
#   (match_frame_bench, one match);
#   recorder decisions per second with one observation each (training_bench).
# Pin it to cores of its own, e.g. `taskset -c 10,11`, on a shared machine.
#
#   bench/client/speed_figures.sh BUILD_DIR [software|accelerated]
set -euo pipefail
build=${1:?build dir}
renderer=${2:-software}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
display=:$((60 + RANDOM % 20))
Xvfb $display -screen 0 1080x1920x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true; rm -rf "$work"' EXIT
sleep 1
echo "== $build, $renderer renderer, load average $(cut -d' ' -f1-3 /proc/loadavg)"

"$here/idle_figures.sh" "$build" "$renderer" | grep -E 'intro|loading'

DISPLAY=$display SDL_AUDIODRIVER=dummy "$build/bench/account/account_startup_bench" --runs 4 --idle 10 \
  --new-process --renderer "$renderer" >"$work/startup" 2>&1
awk 'function sort(a, n,   i, j, v) { for (i = 2; i <= n; ++i) { v = a[i]; for (j = i - 1; j > 0 && a[j] + 0 > v + 0; --j) a[j + 1] = a[j]; a[j + 1] = v } }
     /^run 1:/ { gsub(",", ""); first = $12 }
     /^run [2-9]:/ { gsub(",", ""); back[++n] = $12; idle[n] = $21 }
     END {
       sort(back, n); sort(idle, n);
       printf "  loading scene to menu: first start %s ms, returning guest median %s ms (runs 2-%d: %s", first, back[int((n + 1) / 2)], n + 1, back[1];
       for (i = 2; i <= n; ++i) printf ", %s", back[i];
       printf ")\n  idle menu %s %% of a core (median of runs 2-%d)\n", idle[int((n + 1) / 2)], n + 1 }' "$work/startup"

gpu=""
[ "$renderer" = accelerated ] && gpu=--gpu
DISPLAY=$display SDL_AUDIODRIVER=dummy "$build/bench/match/match_frame_bench" --matches 1 $gpu >"$work/match" 2>&1
grep -E '^(renderer|deal|trick|CPU)' "$work/match" | sed 's/^/  match: /'

"$build/bench/training/training_bench" --seconds 3 --only recorder | grep '^recorder' | sed 's/^/  /'
