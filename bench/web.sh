#!/usr/bin/env bash
# The browser page: the size of the files a browser downloads, as they are and as the server sends
# them (brotli; aim: at most 700 KB in all), and the time from the start of navigation to the game's
# first frame in headless Chromium (bench/web_first_frame.mjs): over 127.0.0.1, and over a slow
# mobile link for a first and a second visit. Run by bench/run.
set -euo pipefail
cd "$(dirname "$0")/.."
web/run --build-only >/dev/null
page=build/web/page
raw=0; gz=0; br=0
for f in "$page"/*; do
  case "$f" in *.gz|*.br) continue ;; esac
  r=$(stat -c %s "$f")
  g=$(stat -c %s "$f.gz" 2>/dev/null || echo "$r")
  b=$(stat -c %s "$f.br" 2>/dev/null || echo "$r")
  raw=$((raw + r)); gz=$((gz + g)); br=$((br + b))
  printf '  %-34s %9d bytes, gzip %8d, brotli %8d\n' "$(basename "$f")" "$r" "$g" "$b"
done
awk -v r="$raw" -v g="$gz" -v b="$br" 'BEGIN {
  printf "web page: %.0f KB in all, gzip %.0f KB, brotli %.0f KB (aim <= 700 KB sent)\n", r / 1000, g / 1000, b / 1000 }'
node bench/web_first_frame.mjs
