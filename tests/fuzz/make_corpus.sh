#!/usr/bin/env bash
# Rebuilds tests/fuzz/corpus/ from save files written by Mono's binary formatter, using the C#
# driver of the peer tests. Needs mcs and mono (Debian: mono-mcs mono-runtime).
set -euo pipefail
cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mcs -nologo -out:"$work/Assembly-CSharp.exe" ../game/persistence/mono/SaveHarness.cs
rm -rf corpus
mkdir corpus
hex() { printf '%s' "$1" | od -An -v -tx1 | tr -d ' \n'; }
list() {  # list CAPACITY STRING...
  local cap=$1 out="" s
  shift
  for s in "$@"; do out+="${out:+,}x$(hex "$s")"; done
  printf '%s:%s' "$cap" "$out"
}
{
  echo "write corpus/empty.bin shared 1 1 00000000 00000000 0 0 0 0 - $(list d) $(list d)"
  echo "write corpus/typical.bin shared 1 12 44fa2000 42c80000 0 5 7 3 s$(hex Burger) $(list d Bob) $(list d Apple Burger Fries)"
  echo "write corpus/distinct.bin distinct 1 3 3dcccccd 00000000 1 2 3 4 s$(hex Pie) $(list d Pie) $(list d Pie Pie Tea)"
  echo "write corpus/nulls.bin shared 1 2 00000000 00000000 0 0 0 0 - $(list 300 A) $(list 6 B C)"
  echo "write corpus/null_lists.bin shared 1 1 7fc00000 ff800000 0 0 0 0 - - $(list 2 "Crème brûlée")"
  echo "write corpus/long.bin shared 1 1 00000000 00000000 0 0 0 0 s$(hex "$(printf 'k%.0s' {1..200})") $(list d "寿司" "🍩") $(list d "$(printf 'k%.0s' {1..200})")"
  echo "other corpus/other.bin"
} > "$work/commands"
mono "$work/Assembly-CSharp.exe" < "$work/commands" > "$work/answers"
if grep -vn "^ok$" "$work/answers" >&2; then
  echo "the driver failed on the lines above" >&2
  exit 1
fi
ls -l corpus
