#!/usr/bin/env bash
# Every script of scripts/ (the shell scripts and the table generators)
# answers --help (and -h) with its usage and exit
# status 0, before anything else: no package installed, no CMake run, no
# build started, nothing written. The commands it could start are stand-ins
# here that note any call.
# Argument: the source tree.
set -euo pipefail
root=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
real_python=$(command -v python3)
mkdir "$scratch/bin"
for tool in cmake ninja ctest apt-get apt dpkg dpkg-query sudo python3 lupdate lrelease Xvfb xvfb-run; do
  printf '#!/bin/sh\necho "%s $*" >>"%s/called"\nexit 1\n' "$tool" "$scratch" >"$scratch/bin/$tool"
  chmod +x "$scratch/bin/$tool"
done
failures=0
for script in "$root"/scripts/*.sh "$root"/scripts/*.py; do
  name=${script#"$root"/}
  for word in --help -h; do
    rm -f "$scratch/called"
    status=0
    run=("$script")
    # A generator's own interpreter is the real one; what it could start is not.
    [[ "$script" == *.py ]] && run=("$real_python" "$script")
    output=$(cd "$scratch" && PATH="$scratch/bin:/usr/bin:/bin" ZARVIK_BUILD_DIR="$scratch/build" \
      timeout 20 "${run[@]}" "$word" 2>&1) || status=$?
    if [ "$status" -ne 0 ]; then
      echo "$name $word: exit status $status"; failures=$((failures + 1))
    fi
    if ! grep -q "^usage: scripts/$(basename "$script")" <<<"$output"; then
      echo "$name $word: no usage line; printed:"; sed 's/^/    /' <<<"$output" | head -5; failures=$((failures + 1))
    fi
    if [ -f "$scratch/called" ]; then
      echo "$name $word: started $(tr '\n' ';' <"$scratch/called")"; failures=$((failures + 1))
    fi
    if [ -e "$scratch/build" ]; then
      echo "$name $word: made a build folder"; failures=$((failures + 1)); rm -rf "$scratch/build"
    fi
  done
done
[ "$failures" -eq 0 ] || exit 1
echo "every script prints its usage on --help"
