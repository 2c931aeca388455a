#!/usr/bin/env bash
# Figures of the player's app on the demo system, with app_tour_bench in place
# of hokm-client (scripts/demo-app): the whole tour on a fresh data folder, then
# a second start on the same folder that goes straight to the menu and stays
# there a few seconds. Each run prints, per scene, frame time p50/p99/max, CPU
# and the moment of the scene's first frame since the demo started. First with
# the software renderer (offscreen driver), then with SDL's own choice of
# renderer in a window under Xvfb.
#   bench/app/tour_figures.sh BUILD_DIR [WORK_DIR]
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD_DIR=$(cd "$1" && pwd)
work=${2:-$(mktemp -d)}
renderer=${3:-}
mkdir -p "$work"
work=$(cd "$work" && pwd)

if [ -z "$renderer" ]; then
  "$0" "$BUILD_DIR" "$work" software
  exec xvfb-run -a -s "-screen 0 1280x2048x24" "$0" "$BUILD_DIR" "$work" accelerated
fi

export DEMO_CLIENT="$BUILD_DIR/bench/app/app_tour_bench" DEMO_TIME_SCALE=${DEMO_TIME_SCALE:-6}
export DEMO_HOME="$work/$renderer/home" DEMO_GALLERY="$work/$renderer/gallery"
rm -rf "$work/$renderer"
if [ "$renderer" = accelerated ]; then
  export DEMO_VIDEO_DRIVER=x11 DEMO_CLIENT_ARGS="--window-software-renderer false --window-renderer accelerated"
else
  export DEMO_CLIENT_ARGS="--window-renderer software"
fi
printf 'wait-scene Menu 40\nwait 5\n' >"$work/second.script"

run() {  # LABEL SCRIPT
  echo "== $renderer renderer, $1"
  APP_BENCH_T0="$(date +%s.%N)" scripts/demo-app "$BUILD_DIR" "$2" | grep -v '^demo:'
}
run "first start: the whole tour" config/demo/app-demo.script
run "second start: straight to the menu" "$work/second.script"
