#!/usr/bin/env bash
# Builds the programs of Zevro (no tests, no benchmarks: preset
# "programs", in the same build directory as tools/test.sh), installs them
# into build/demo (one program directory) and scans the demo cache in
# samples/cache. Prints the report's path.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
cmake --preset programs >/dev/null
cmake --build --preset programs
cmake --install build --prefix build/demo >/dev/null
status=0
build/demo/zevscan "$PWD/samples" || status=$?
if [ "$status" -ne 0 ]; then
  echo "zevscan ended with status $status" >&2
  exit "$status"
fi
echo "Report: $PWD/build/demo/result.htm"
