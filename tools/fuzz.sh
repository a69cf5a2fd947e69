#!/usr/bin/env bash
# Builds the libFuzzer targets (preset "fuzz", clang with AddressSanitizer
# and UndefinedBehaviorSanitizer) and runs each for a bounded time, default
# 60 seconds, from a seed corpus made with the project's cache-index writer.
# Prints the executions and findings per target; exits non-zero on any
# finding. Findings are kept in build-fuzz/findings/.
#   tools/fuzz.sh [SECONDS]
# FUZZ_JOBS=N runs N fuzzing processes per target (libFuzzer's -fork);
# FUZZ_TARGETS="fuzz_cacheindex ..." runs only those targets.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
tools/install-deps.sh
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

bin=build-fuzz/bin
work=build-fuzz/corpus
findings=build-fuzz/findings
rm -rf "$work" "$findings" && mkdir -p "$work" "$findings"

# Seeds: the demo cache (with each option set), its pages, a settings file
# and the index file that a scan of the demo cache writes.
demo=$(mktemp -d)
trap 'rm -rf "$demo"' EXIT
"$bin/zevmkcache" --demo "$demo/cache" >/dev/null
mkdir -p "$work/fuzz_scan" "$work/fuzz_title" "$work/fuzz_settings" "$work/fuzz_index_file" \
  "$work/fuzz_search" "$work/fuzz_cacheindex" "$work/fuzz_mirror_page" "$work/fuzz_page_words"
for options in 0 1 2 3 4 5 6 7; do
  { printf "\\x0$options"; cat "$demo/cache/fat.db"; } > "$work/fuzz_scan/demo-$options"
done
# The same read in pieces of 1 and 7 bytes, of a block less one, and with
# the plain search (bits 3 to 6 of the first byte).
for options in 0f 13 2d 47 7b; do
  { printf "\\x$options"; cat "$demo/cache/fat.db"; } > "$work/fuzz_scan/demo-$options"
done
for f in "$demo"/cache/M0*; do cp "$f" "$work/fuzz_title/"; done
printf '[Zevro]\r\nCache Directory=/c\r\nShow type=1\r\n\0\x03/new value' > "$work/fuzz_settings/seed"
mkdir -p "$demo/prog" && cp "$bin/zevscan" "$demo/prog/"
"$demo/prog/zevscan" "$demo" >/dev/null 2>&1 || true
cp "$demo/prog/zevro.dat" "$work/fuzz_index_file/seed" 2>/dev/null || printf '12 M0A\r\n' > "$work/fuzz_index_file/seed"
# A search seed: length byte (20 characters), start 1, the first 20
# characters of a demo URL in capitals, then the demo index.
url=$(grep -ao 'http://[a-z.]*example[^[:cntrl:]]*' "$demo/cache/fat.db" | head -n 1 | tr 'a-z' 'A-Z')
{ printf '\023\001%s' "${url:0:20}"; cat "$demo/cache/fat.db"; } > "$work/fuzz_search/demo"
# Cache indexes written by the real database library (when libdb1-compat is
# installed), each with and without the recovery of stale records: a few
# records, pairs bigger than a page, version 5, big-endian pages.
for variant in "20 1 3" "60 2 3" "40 2 5" "40 2 3 --big-endian"; do
  set -- $variant
  name="db$1-v$3${4:-}"
  if "$bin/zevdbcache" "$demo/$name" --records "$1" --big "$2" --version "$3" ${4:-} --no-files \
    >/dev/null 2>&1; then
    for stale in 0 1; do
      { printf "\\x0$stale"; cat "$demo/$name/fat.db"; } > "$work/fuzz_cacheindex/$name-$stale"
    done
  fi
done
# The real-library sample, and with a header that claims one bucket, so that
# the bucket pages past the claim are read.
{ printf '\x01'; cat samples/dbcache/fat.db; } > "$work/fuzz_cacheindex/sample"
cp "$work/fuzz_cacheindex/sample" "$work/fuzz_cacheindex/sample-one-bucket"
printf '\0\0\0\0' | dd of="$work/fuzz_cacheindex/sample-one-bucket" bs=1 seek=41 conv=notrunc \
  status=none
# The pages of the real-library sample, each with its own address and the
# addresses its links lead to.
site=http://www.gids.example/gids
for f in samples/dbcache/M0*.HTM; do
  { printf '%s\n' "$site/welkom.htm" "$site/plaatjes/logo.gif" "$site/steden/amsterdam.htm" \
      "$site/stijl.css" "$site/kaart.htm?stad=ams&taal=nl" "http://www.gids.example/"
    printf '\0'; cat "$f"; } > "$work/fuzz_mirror_page/$(basename "$f")"
done
# The pages and text files of the real-library sample, read in each way,
# searched for words they hold.
for f in samples/dbcache/M0*.HTM samples/dbcache/M0*.TXT; do
  for choice in '\x00' '\x02' '\x81' '\x05'; do
    { printf "$choice"; printf 'gids caf\xe9 amster\0'; cat "$f"; } \
      > "$work/fuzz_page_words/$(basename "$f")-$(printf '%s' "$choice" | tr -d '\\x')"
  done
done
# Inputs that once broke a target stay in the corpus as regressions.
for dir in tests/fuzz/regressions/*/; do
  [ -d "$dir" ] && cp "$dir"* "$work/$(basename "$dir")/" 2>/dev/null || true
done

total_findings=0
printf '%-18s %12s %9s\n' target executions findings
targets="${FUZZ_TARGETS:-fuzz_scan fuzz_title fuzz_settings fuzz_index_file fuzz_search
  fuzz_cacheindex fuzz_mirror_page fuzz_page_words}"
for target in $targets; do
  [ -x "$bin/$target" ] || continue
  mkdir -p "$work/$target" "$findings/$target"
  log="build-fuzz/$target.log"
  status=0
  fork=()
  [ -n "${FUZZ_JOBS:-}" ] && fork=(-fork="$FUZZ_JOBS" -ignore_crashes=0)
  "$bin/$target" "${fork[@]}" -max_total_time="$seconds" -max_len=131072 -timeout=10 \
    -rss_limit_mb=2048 -artifact_prefix="$findings/$target/" "$work/$target" >"$log" 2>&1 ||
    status=$?
  if [ -n "${FUZZ_JOBS:-}" ]; then
    runs=$(grep -Eo '^#[0-9]+:' "$log" | tail -n 1 | tr -d '#:' || true)
  else
    runs=$(grep -Eo '^Done [0-9]+ runs' "$log" | grep -Eo '[0-9]+' || true)
  fi
  runs=${runs:-0}
  found=$(find "$findings/$target" -type f | wc -l)
  [ "$status" -ne 0 ] && [ "$found" -eq 0 ] && found=1
  total_findings=$((total_findings + found))
  printf '%-18s %12s %9s\n' "$target" "$runs" "$found"
  [ "$found" -eq 0 ] || tail -n 30 "$log"
done
echo "fuzz: $total_findings findings"
[ "$total_findings" -eq 0 ]
