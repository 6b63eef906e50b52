#!/usr/bin/env bash
# Mono's binary formatter against our save stream on the same record, in the same run: prints
# both figures and the ratio (the aim is ours at least 20 times faster).
# Uses build/release/bench/munch_bench (bench/run builds it), or MUNCH_BENCH_BIN.
set -euo pipefail
cd "$(dirname "$0")/.."
bench="${MUNCH_BENCH_BIN:-build/release/bench/munch_bench}"
if ! command -v mcs >/dev/null || ! command -v mono >/dev/null; then
  echo "save_mono: mcs and mono are needed (Debian: mono-mcs mono-runtime); skipped"
  exit 0
fi
[ -x "$bench" ] || { echo "save_mono: $bench not built (run bench/run)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mcs -nologo -optimize+ -out:"$work/Assembly-CSharp.exe" bench/save_mono.cs
mono "$work/Assembly-CSharp.exe" > "$work/mono.txt"
"$bench" --benchmark_filter='^BM_Save(Encode|Decode)$' --benchmark_format=csv 2>/dev/null > "$work/ours.csv"
# CSV: name,iterations,real_time,cpu_time,time_unit,...
ours() { awk -F, -v n="\"$1\"" '$1 == n { t = $4; u = $5; gsub(/"/, "", u);
  f = (u == "ns") ? 1 : (u == "us") ? 1e3 : (u == "ms") ? 1e6 : 1e9; printf "%.0f", t * f }' "$work/ours.csv"; }
mono_ns() { awk -v k="$1" '$1 == k { print $2 }' "$work/mono.txt"; }
status=0
for op in encode decode; do
  name="BM_Save$(tr '[:lower:]' '[:upper:]' <<< "${op:0:1}")${op:1}"
  o=$(ours "$name"); m=$(mono_ns "${op}_ns")
  awk -v op="$op" -v o="$o" -v m="$m" 'BEGIN { r = m / o;
    printf "%-7s ours %8.0f ns   mono %8.0f ns   mono/ours %6.1fx  %s\n", op, o, m, r, (r >= 20 ? "(aim 20x: met)" : "(aim 20x: NOT met)") }'
done
exit $status
