#!/usr/bin/env bash
# The feeding scene in a 540x960 window under Xvfb with Mesa's software renderer: the median frame
# time (frames drawn back to back, one 60th of a second of game each) and the time from starting the
# process to its first frame on the screen (median of five starts). Run by bench/run.
set -euo pipefail
cd "$(dirname "$0")/.."
munch=${MUNCH:-build/release/app/munch}
work=$(mktemp -d)
xvfb=""
cleanup() { [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null; rm -rf "$work"; }
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1024x1280x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=":$(head -n1 "$work/display")" ALSOFT_DRIVERS=null

field() { tail -n1 | python3 -c "import json,sys; print(json.load(sys.stdin)['window']['$1'])"; }

frame=$("$munch" --fixed-step --seconds 20 --json --data-dir "$work/data" 2>"$work/err" | field medianFrameMs) || { cat "$work/err" >&2; exit 1; }
firsts=()
for i in 1 2 3 4 5; do
  firsts+=("$("$munch" --fixed-step --seconds 0.05 --json --data-dir "$work/data$i" 2>/dev/null | field firstFrameMs)")
done
first=$(printf '%s\n' "${firsts[@]}" | sort -g | sed -n 3p)
printf 'window (feeding, 540x960, Xvfb + llvmpipe): median frame %.2f ms (aim <= 5), first frame %.0f ms (aim <= 200)\n' \
  "$frame" "$first"
