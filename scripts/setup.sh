#!/usr/bin/env bash
# Installs what building and testing Brelvanto needs on Debian 12 (only what is missing),
# then configures and builds into ./build. Safe to run again.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

mapfile -t WANTED < <(cat scripts/packages/*.txt | sed 's/#.*//' | tr -s ' \t' '\n' | grep -v '^$' | sort -u)
MISSING=()
for pkg in "${WANTED[@]}"; do
  [[ "$(dpkg-query -W -f="\${Status}" "$pkg" 2>/dev/null)" == *"install ok installed"* ]] || MISSING+=("$pkg")
done
if ! command -v npm >/dev/null 2>&1; then MISSING+=(nodejs npm); fi
if [ ${#MISSING[@]} -gt 0 ]; then
  echo "Installing: ${MISSING[*]}"
  $SUDO apt-get -o DPkg::Lock::Timeout=900 update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get -o DPkg::Lock::Timeout=900 install -y -qq --no-install-recommends "${MISSING[@]}"
fi

# Node packages for the browser tests, exactly as locked.
for lock in $(git ls-files '*package-lock.json' 2>/dev/null || true); do
  dir=$(dirname "$lock")
  if [ ! -d "$dir/node_modules" ] || [ "$lock" -nt "$dir/node_modules" ]; then
    (cd "$dir" && npm ci --no-audit --no-fund --loglevel=error)
  fi
done

cmake -S "$ROOT" -B "$ROOT/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DBRELVANTO_WINDOWS=ON -DBRELVANTO_BENCHMARKS=ON -DBUILD_TESTING=ON >/dev/null
cmake --build "$ROOT/build" -j"$(nproc)"
