#!/bin/sh
# The camera SDK stand-ins export the SDK's entry points and their one set-up
# entry, nothing else. Arguments: pairs of library file and expected count.
set -eu
status=0
while [ $# -ge 2 ]; do
  lib=$1 expected=$2
  shift 2
  names=$(nm -D --defined-only "$lib" | awk '{print $NF}' | sort -u)
  others=$(printf '%s\n' "$names" | grep -v -E '^(ASI[A-Za-z]+|ZarvikFakeAsiControl)$' || true)
  count=$(printf '%s\n' "$names" | grep -c -E '^(ASI[A-Za-z]+|ZarvikFakeAsiControl)$' || true)
  if [ -n "$others" ]; then
    echo "$lib exports more than the SDK: $others"
    status=1
  fi
  if [ "$count" -ne "$expected" ]; then
    echo "$lib exports $count names, expected $expected"
    status=1
  fi
done
exit $status
