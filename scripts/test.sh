#!/usr/bin/env bash
# Sets everything up, then runs every test: unit, real PHP, windows, real browser. As root,
# the companion's file tests then run once more as an ordinary user.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
cd build
ctest --output-on-failure -j"$(nproc)" "$@"

# Root may write whatever the file permissions say, which hides faults in how the companion
# handles files it has no right to. So with the whole suite run as root, its file tests run
# again as the user nobody, from a copy of the programs that user may open (the build folder
# may be closed to others).
if [ $# -eq 0 ] && [ "$(id -u)" -eq 0 ]; then
  copy=$(mktemp -d)
  trap 'rm -rf "$copy"' EXIT
  cp src/cli/brelvanto-build tests/cli/tst_companion tests/cli/tst_recipients_file "$copy"
  chown -R 65534:65534 "$copy"
  for suite in tst_companion tst_recipients_file; do
    echo "== $suite as the user nobody"
    setpriv --reuid=65534 --regid=65534 --clear-groups \
      env HOME="$copy" TMPDIR="$copy" BRELVANTO_COMPANION="$copy/brelvanto-build" \
      "$copy/$suite" --gtest_brief=1
  done
fi
