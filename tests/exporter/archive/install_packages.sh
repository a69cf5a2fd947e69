#!/bin/sh
# Installs the npm packages of package-lock.json into DIR, a folder of the
# build tree (never into the source tree), unless DIR holds them already.
# Ends with status 77 (a skip) when Node or npm is not installed.
#   install_packages.sh SOURCE_DIR DIR
set -eu
source_dir=$1
dir=$2
if ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1; then
  echo "node and npm are needed for the WARC reader and the browser driver of these tests" >&2
  exit 77
fi
mkdir -p "$dir"
if [ -d "$dir/node_modules" ] && cmp -s "$source_dir/package-lock.json" "$dir/package-lock.json"; then
  exit 0
fi
cp "$source_dir/package.json" "$source_dir/package-lock.json" "$dir/"
cd "$dir"
# No package's install scripts run: nothing is downloaded beside the packages.
npm ci --ignore-scripts --no-audit --no-fund
