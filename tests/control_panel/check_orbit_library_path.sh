#!/bin/sh
# The control program finds the orbit library from the build tree by itself:
# a folder of its run path holds the library, so loading it by its bare file
# name needs no loader path from the one who starts the program.
# Arguments: the program, the library's file name.
set -eu
program=$1 library=$2
paths=$(readelf -d "$program" | sed -n 's/.*(\(RUNPATH\|RPATH\)).*\[\(.*\)\]/\2/p' | tr ':' ' ')
origin=$(dirname "$program")
for dir in $origin $paths; do
  dir=$(printf '%s' "$dir" | sed "s|\$ORIGIN|$origin|")
  if [ -f "$dir/$library" ]; then
    echo "found $dir/$library"
    exit 0
  fi
done
echo "$library is neither beside $program nor in its run path ($paths)"
exit 1
