#!/usr/bin/env bash
# Installs every Debian package the project builds, tests and benchmarks with.
# Idempotent: packages already present are skipped, so a second run does nothing.
set -euo pipefail

PACKAGES=(
  cmake ninja-build g++ clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libsquish-dev libstb-dev libcli11-dev libpng-dev libosmesa6-dev
  lua5.4 imagemagick zlib1g-dev
  libtomlplusplus-dev chromium
  libtinygltf-dev nodejs
  libcgal-dev
  slurm-wlm munge
)

missing=()
# npm may come with a Node.js installed another way; Debian's only when absent.
if ! command -v npm >/dev/null 2>&1; then missing+=(npm); fi
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

# The glTF validator the tests run, from its committed lock file.
if command -v npm >/dev/null; then npm ci --prefix "$(dirname "$0")/../tools/vl2inspect/tests/validator" --no-audit --no-fund --loglevel=error; else echo "setup: npm missing, glTF validator not installed" >&2; fi

if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: all ${#PACKAGES[@]} packages present"
else
  echo "setup: installing ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The build report's 3D viewer, from the committed lock file.
WEB="$(dirname "$0")/../tools/vl2build/web"
if [ ! -f "$WEB/node_modules/@google/model-viewer/dist/model-viewer.min.js" ]; then
  echo "setup: installing the report's 3D viewer (npm ci in tools/vl2build/web)"
  (cd "$WEB" && npm ci --no-audit --no-fund --loglevel=error)
fi
