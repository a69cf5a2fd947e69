#!/usr/bin/env bash
# Brings the translations po/LANGUAGE.po up to date with the texts inside
# Tr() in the program sources: a new text is added untranslated, a changed
# one keeps its old translation marked fuzzy (with the old English beside
# it), a text that is gone is dropped. Then translate what is new or fuzzy,
# remove the fuzzy marks and build again; the test CatalogueTest says what
# is left. The argument is the build directory (build by default).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
[ -f "$build/CMakeCache.txt" ] || cmake -S . -B "$build" >/dev/null
cmake --build "$build" --target zevro_pot
for po in po/*.po; do
  msgmerge --quiet --update --backup=none --previous --add-location=file "$po" "$build/po/zevro.pot"
  msgattrib --no-obsolete --output-file="$po" "$po"
  msgfmt --check --statistics --output-file=/dev/null "$po"
done
