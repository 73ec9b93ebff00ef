#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and a run need.
# Idempotent: packages already present are not touched, so a second run is quick.
set -euo pipefail
if [[ "${1:-}" == --help || "${1:-}" == -h ]]; then
  cat <<'USAGE'
usage: scripts/bootstrap.sh
Installs the Debian packages the build, the tests and a run need (as root;
packages already present are left as they are).
USAGE
  exit 0
fi

packages=(
  build-essential cmake ninja-build pkg-config git
  libsqlite3-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  liberfa-dev libstarlink-pal-dev libnova-dev
  libssl-dev libcpp-httplib-dev nlohmann-json3-dev
  iputils-ping iproute2
  qt6-base-dev qt6-tools-dev qt6-l10n-tools
  libjpeg-dev libgif-dev
  libsdl2-dev
  xvfb xauth locales-all fonts-dejavu
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "bootstrap: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
  if ! "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"; then
    "${sudo_cmd[@]}" apt-get update
    "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
  fi
fi
