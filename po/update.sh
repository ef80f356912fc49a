#!/bin/sh
# Extracts every text a person reads from the sources into po/quentor.pot and
# merges it into each catalog of po/LINGUAS (msgmerge keeps what is
# translated; a new text arrives untranslated, a changed one fuzzy).
#
#   po/update.sh          rewrite POTFILES.in, quentor.pot and the .po files
#   po/update.sh --check [DIR]
#                         change nothing; list every text of the sources that
#                         a catalog (of DIR, default po/) lacks or has fuzzy,
#                         every catalog entry no source has any more, and
#                         every Japanese source text that ja.po changes;
#                         status 1 if any
set -eu
po=$(cd "$(dirname "$0")" && pwd)
top=$(dirname "$po")
cd "$top"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The sources: what git knows (or, outside a checkout, what find sees), less
# the tests and benchmarks.
list_sources() {
  if git -C "$top" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git -C "$top" ls-files --cached --others --exclude-standard -- '*.cpp' '*.h'
  else
    find . -name '*.cpp' -o -name '*.h' | sed 's|^\./||'
  fi | grep -v -e '^tests/' -e '^bench/' -e '^build' | LC_ALL=C sort
}
grep -v -e '^#' -e '^$' "$po/TEXTFILES.in" > "$work/textfiles"
list_sources | grep -v -x -F -f "$work/textfiles" |
  xargs grep -l -E '\bTr(Noop)?\(' > "$work/potfiles" || true

common="--from-code=UTF-8 --language=C++ --add-comments=TRANSLATORS: --add-location=file
  --package-name=quentor --package-version=1.50 --msgid-bugs-address=quentor@example.org"
# shellcheck disable=SC2086
xgettext $common --keyword=Tr --keyword=TrNoop -f "$work/potfiles" -o "$work/marked.pot"
# shellcheck disable=SC2086
xgettext $common --extract-all -f "$work/textfiles" -o "$work/texts.pot"
msgcat --use-first -o "$work/quentor.pot" "$work/texts.pot" "$work/marked.pot"
# The header's creation date would change the file at every run.
sed -i '/^"POT-Creation-Date:/d' "$work/quentor.pot"

if [ "${1:-}" = "--check" ]; then
  catalogs=${2:-$po}
  status=0
  for lang in $(cat "$po/LINGUAS"); do
    if [ ! -f "$catalogs/$lang.po" ]; then
      echo "$lang.po: missing: the whole catalog"
      status=1
      continue
    fi
    msgmerge --quiet --no-fuzzy-matching -o "$work/$lang.po" "$catalogs/$lang.po" "$work/quentor.pot"
    awk -f "$po/entries.awk" "$work/$lang.po" > "$work/$lang.entries"
    # Every text in both catalogs. A Japanese source text is already what a
    # Japanese user reads: ja.po gives it as it is, byte for byte (msgen fills
    # such entries).
    LC_ALL=C awk -F '\t' -v lang="$lang" '
      # Kana, kanji and the full-width forms (UTF-8 lead bytes E3-E9, EF BC-BF);
      # a degree sign or a dash of an English text is no Japanese.
      { japanese = $2 ~ /[\343-\351]|\357[\274-\277]/ }
      $1 == "fuzzy" { print lang ".po: fuzzy: \"" $2 "\"" }
      $1 == "untranslated" { print lang ".po: missing: \"" $2 "\"" }
      $1 == "obsolete" { print lang ".po: no longer in the sources: \"" $2 "\"" }
      $1 == "translated" && lang == "ja" && japanese && $3 != $2 { print lang ".po: changes a Japanese text: \"" $2 "\"" }
    ' "$work/$lang.entries" > "$work/$lang.problems"
    if [ -s "$work/$lang.problems" ]; then cat "$work/$lang.problems"; status=1; fi
  done
  if [ "$status" -eq 0 ]; then echo "every text of the sources is in the catalogs"; fi
  exit "$status"
fi

cp "$work/potfiles" "$po/POTFILES.in"
cp "$work/quentor.pot" "$po/quentor.pot"
for lang in $(cat "$po/LINGUAS"); do
  if [ -f "$po/$lang.po" ]; then
    msgmerge --quiet --update --backup=none "$po/$lang.po" "$po/quentor.pot"
  else
    msginit --no-translator --locale="$lang" -i "$po/quentor.pot" -o "$po/$lang.po"
  fi
done
echo "po/quentor.pot: $(grep -c '^msgid ' "$po/quentor.pot") entries (the header included)"
