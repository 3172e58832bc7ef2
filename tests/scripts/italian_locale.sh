#!/usr/bin/env bash
# Makes sure the locale it_IT.UTF-8 exists, for the tests that run under an
# Italian desktop's locale: generates it when missing (as root, or through
# sudo without a password). Fails, saying why, when it cannot be made: the
# tests that need it must not pass without it.
set -uo pipefail
LOCALE=it_IT.UTF-8

have_locale() {
  locale -a 2>/dev/null | grep -qix 'it_IT\.utf-\?8'
}

if have_locale; then
  exit 0
fi
if ! command -v localedef >/dev/null || [ ! -f /usr/share/i18n/locales/it_IT ]; then
  echo "The locale $LOCALE is missing and cannot be generated: the locale sources are not installed" \
       "(Debian package 'locales'; scripts/deps.sh installs it)." >&2
  exit 1
fi
SUDO=()
if [ "$(id -u)" -ne 0 ]; then
  if ! sudo -n true 2>/dev/null; then
    echo "The locale $LOCALE is missing and generating it needs root:" \
         "run 'sudo localedef -i it_IT -f UTF-8 $LOCALE' once." >&2
    exit 1
  fi
  SUDO=(sudo -n)
fi
# localedef writes the locale archive under a lock of its own, so two runs
# at once are safe.
if ! "${SUDO[@]}" localedef -i it_IT -f UTF-8 "$LOCALE"; then
  # The locale sources give warnings that end localedef with status 1 while
  # the locale is written all the same; only a missing locale counts.
  :
fi
if ! have_locale; then
  echo "The locale $LOCALE could not be generated (localedef -i it_IT -f UTF-8 $LOCALE)." >&2
  exit 1
fi
echo "Generated the locale $LOCALE."
