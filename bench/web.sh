#!/usr/bin/env bash
# The browser page: the gzip size of its files (aim: at most 1.5 MB in all) and the time from the
# start of navigation to the game's first frame in headless Chromium over 127.0.0.1 (median of five
# loads, each with a new empty profile, so nothing comes from a cache). Run by bench/run.
set -euo pipefail
cd "$(dirname "$0")/.."
web/run --build-only >/dev/null
page=build/web/page
total=0
for f in "$page"/*; do
  raw=$(stat -c %s "$f")
  gz=$(gzip -9 -c "$f" | wc -c)
  total=$((total + gz))
  printf '  %-12s %9d bytes, gzip %9d\n' "$(basename "$f")" "$raw" "$gz"
done
awk -v t="$total" 'BEGIN { printf "web page: gzip %.2f MB in all (aim <= 1.5)\n", t / 1048576 }'
node bench/web_first_frame.mjs
