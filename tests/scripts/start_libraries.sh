#!/usr/bin/env bash
# The program's start maps none of the libraries it loads only when first
# needed: Qt Charts and its OpenGL (the article card's module), Qt Multimedia
# (the counter's sound module), libcups (the print system), libzip and
# libxlsxwriter with the cryptography library they pull in, libxml2 (the
# electronic invoice's schema check), zint (the labels' barcodes),
# libdeflate (the backup's compression) and SANE (the scanner helper). A
# link added to any of them fails here, naming it.
# Usage: start_libraries.sh <program>
set -euo pipefail
program="$1"
mapped="$(ldd "$program")"
faults=0
for library in libQt6Charts libQt6OpenGL libQt6Multimedia libcups libzip libxlsxwriter libcrypto libxml2 libzint \
  libdeflate libsane; do
  if grep -q "$library" <<<"$mapped"; then
    echo "the program maps $library at its start:"
    grep "$library" <<<"$mapped"
    faults=1
  fi
done
exit "$faults"
