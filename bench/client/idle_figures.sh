#!/bin/bash
# Idle CPU, time to the first frame and memory of the real app in a window
# under Xvfb at 1080x1920: the intro (its first 4 s) and the loading scene
# after it. CPU is the process's user + system time over wall time, read
# from /proc; RSS at the end.
#
#   bench/client/idle_figures.sh BUILD_DIR [RENDERER]     RENDERER: auto (default), accelerated, software
set -euo pipefail
build=${1:?build dir}
renderer=${2:-auto}
client=$build/apps/hokm-client/hokm-client
work=$(mktemp -d)
trap 'kill $xvfb 2>/dev/null || true; rm -rf "$work"' EXIT
display=:$((90 + RANDOM % 9))
Xvfb $display -screen 0 1080x1920x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
sleep 1
ticks=$(getconf CLK_TCK)
cpu() { awk '{print $14 + $15}' /proc/$1/stat; }
DISPLAY=$display SDL_AUDIODRIVER=dummy "$client" --window-width 1080 --window-height 1920 --window-renderer "$renderer" \
  --data-dir "$work/data" >"$work/log" 2>&1 &
pid=$!
sample() {  # from to (seconds after start): CPU share of one core
    sleep "$1"
    local c0; c0=$(cpu $pid); local t0; t0=$(date +%s.%N)
    sleep "$2"
    local c1; c1=$(cpu $pid); local t1; t1=$(date +%s.%N)
    echo "scale=1; 100 * ($c1 - $c0) / $ticks / ($t1 - $t0)" | bc
}
intro=$(sample 0.8 3.0)        # 0.8 s .. 3.8 s: the intro animation
loading=$(sample 2.5 8.0)      # 6.3 s .. 14.3 s: the scene after it, nothing moving but the background
rss=$(awk '/VmRSS/ {print $2 / 1024}' /proc/$pid/status)
kill -INT $pid; wait $pid || true
first=$(grep -o 'first frame drawn [0-9.]* s' "$work/log" | awk '{print $4}')
renderer_used=$(grep -o 'with the [a-z0-9]* renderer' "$work/log" | awk '{print $3}')
echo "hokm-client 1080x1920 under Xvfb, $renderer_used renderer:"
echo "  intro   CPU $intro % of a core"
echo "  loading CPU $loading % of a core"
echo "  first frame drawn $first s after start"
echo "  RSS $rss MiB"
