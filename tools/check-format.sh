#!/usr/bin/env bash
# Fails, naming the files, when a tracked .h or .cc file differs from what
# clang-format 14 makes of it with the repository's .clang-format. Fix with
#   clang-format-14 -i FILE...
set -euo pipefail
cd "$(dirname "$0")/.."
format=clang-format-14
if ! command -v "$format" >/dev/null; then
  echo "check-format: $format is missing (tools/install-deps.sh installs it)" >&2
  exit 1
fi
# Each file that differs is named in the first line of its complaints.
differing="$(git ls-files -z -- '*.h' '*.cc' |
  { xargs -0 -r -n 16 -P 8 "$format" --dry-run --Werror 2>&1 || true; } |
  sed -n 's/^\(.*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p' | sort -u)"
if [ -n "$differing" ]; then
  echo "These files differ from .clang-format (run $format -i on them):" >&2
  sed 's/^/  /' <<<"$differing" >&2
  exit 1
fi
