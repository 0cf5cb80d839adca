#!/usr/bin/env bash
# The manual's text can be searched and copied: every word comes out of the PDF whole, including the
# letter pairs a font may draw as one ligature glyph ("ti", "tt", "ft", "fi", ...).
#   manual-text.sh BUILD_DIR
set -euo pipefail
pdf="$1/Manual.pdf"
text="$(pdftotext -enc UTF-8 "$pdf" -)"

status=0
for word in question questions attempt starting after settings first file different shuffled; do
  if ! grep -qw -- "$word" <<<"$text"; then
    echo "missing word: $word"
    status=1
  fi
done
for broken in "ques ons" "ques on" "a empt" "star ng" "se ngs" "di erent" "shu ed"; do
  if grep -q -- "$broken" <<<"$text"; then
    echo "broken form: $broken"
    status=1
  fi
done
# Ligature characters instead of letters are not found by a search for the letters either.
if LC_ALL=C grep -q $'\xef\xac[\x80-\x86]' <<<"$text"; then
  echo "ligature characters in the text"
  status=1
fi
exit "$status"
