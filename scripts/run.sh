#!/usr/bin/env bash
# Sets everything up, then starts the desktop program.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
if [ -x build/src/windows/brelvanto ]; then
  exec build/src/windows/brelvanto "$@"
fi
exec build/src/cli/brelvanto-build --help
