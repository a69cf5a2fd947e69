#!/usr/bin/env bash
# Checks the formatting, builds Zevro and runs every test. With the argument
# "sanitizer" it uses the AddressSanitizer and UndefinedBehaviorSanitizer
# build instead. A tracked .h or .cc file that differs from .clang-format
# fails the run before anything is built.
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-default}"
tools/install-deps.sh
tools/check-format.sh
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset"
export QT_QPA_PLATFORM=offscreen
ctest --preset "$preset"
