#!/usr/bin/env bash
# Runs a benchmark program with the given arguments. Fails when the program
# does not end with status 0, or when its standard output holds anything but
# its table of figures (separators, the heading, one row per benchmark: its
# name, then its figures).
set -uo pipefail
out=$(mktemp)
trap 'rm -f "$out"' EXIT
"$@" >"$out"
status=$?
cat "$out"
if ((status != 0)); then
  echo "FAIL: $1 ended with status $status" >&2
  exit 1
fi
row='[A-Za-z_][A-Za-z0-9_/:.-]* +[0-9].*'
if ! grep -qE "^$row\$" "$out"; then
  echo "FAIL: no figure printed" >&2
  exit 1
fi
if grep -vE "^(-+|Benchmark +Time +CPU +Iterations.*|$row)\$" "$out" >/dev/null; then
  echo "FAIL: lines that are not figures:" >&2
  grep -vE "^(-+|Benchmark +Time +CPU +Iterations.*|$row)\$" "$out" | head -5 >&2
  exit 1
fi
