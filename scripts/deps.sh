#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, only those missing.
# `scripts/deps.sh --fuzz` installs instead what the fuzz build
# (scripts/fuzz.sh) and the sanitizer builds (scripts/sanitize.sh) need on
# top of them: clang's libFuzzer and sanitizer runtimes, which the ordinary
# build and ./test.sh do without.
# Installs without recommended packages, so every package whose CMake or
# pkg-config files the build reads is named here, and every font the program
# and its tests rely on.
# Debian 12 ("bookworm") and Debian 13 ("trixie") are supported; the few
# names that differ between them are in the lists by release below.
set -euo pipefail

# (ZUNDO_OS_RELEASE: another os-release file, for the script's own test.)
os_release=${ZUNDO_OS_RELEASE:-/etc/os-release}
release="" system="a system without $os_release"
if [ -r "$os_release" ]; then
  release=$(. "$os_release"; if [ "${ID:-}" = debian ]; then echo "${VERSION_CODENAME:-}"; fi)
  system=$(. "$os_release"; echo "${PRETTY_NAME:-${ID:-} ${VERSION_ID:-}}")
fi
case "$release" in
  bookworm | trixie) ;;
  *)
    echo "The set-up supports Debian 12 (bookworm) and Debian 13 (trixie); this machine runs $system." >&2
    echo "Install by hand the packages scripts/deps.sh names, then run scripts/build.sh." >&2
    exit 1
    ;;
esac

PACKAGES=(
  # compilers and build tools (clang builds; ccache shares objects between clones)
  build-essential clang cmake ninja-build pkg-config ccache
  # Qt: Charts' CMake files need Qt6OpenGL, which qt6-base-dev only recommends;
  # Qt's own Italian translations are loaded at start-up
  # (on Debian 13 qt6-base-dev provides libqt6opengl6-dev)
  qt6-base-dev qt6-base-dev-tools qt6-charts-dev libqt6opengl6-dev libgl-dev
  qt6-translations-l10n
  # Qt Multimedia: the sound of a line added at the counter (without it, a beep)
  qt6-multimedia-dev
  # Qt's image formats beyond its own (TIFF for the stored document images)
  qt6-image-formats-plugins
  # outside libraries (libsane-dev brings libsane1, whose "test" backend the
  # scanning tests use)
  libsqlite3-dev libzip-dev zlib1g-dev libdeflate-dev libzint-dev libsane-dev libxlsxwriter-dev libfontconfig-dev
  # libpng, the library Qt's own PNG reader uses: the toolbar's overflow arrow is read
  # with it at the start, without Qt's image format plugins
  libpng-dev
  libgtest-dev libgmock-dev
  # fonts: Liberation Mono and Sans stand in for "Courier New" and "Arial";
  # DejaVu is the desktop's sans-serif for the windows (without it fontconfig
  # falls back to Liberation Mono, and captions are laid out in a fixed-pitch font)
  # (Liberation 2 is fonts-liberation2 on Debian 12, fonts-liberation on 13:
  # in the lists by release below)
  fontconfig fonts-dejavu-core
  # tools the tests and scripts call (python3: the check of the program's names;
  # binutils: addr2line names the frames of a hung test case's stacks)
  poppler-utils zip unzip xvfb xauth python3 binutils
  # the schema check of the electronic invoice files: libxml2 in the program,
  # xmllint in the tests
  libxml2-dev libxml2-utils
  # printing: the program hands its documents to the print system (CUPS)
  # through libcups and reads its answer
  libcups2-dev
  # for the tests only: the print tests start a print server of their own
  # (cupsd) with queues that write to files, and drive it with lpadmin and
  # cupsreject; the program itself needs no server on the machine
  cups-daemon cups-client
  # for the tests only: a share made by the tests themselves, a FUSE
  # passthrough mount (bindfs; fuse3 brings fusermount and /etc/fuse.conf)
  bindfs fuse3
  # for the tests only: a workstation whose clock runs minutes apart from its
  # print server's (faketime) prints a final register that is still found
  faketime
  # the workbooks written on an Italian desktop: the tests generate the
  # it_IT.UTF-8 locale (locales) and read the files back with a second
  # reader (openpyxl)
  locales python3-openpyxl
  # the check of the calls that name a file (scripts/check-file-calls.py)
  # reads the build as the compiler does, through libclang's Python bindings:
  # python3-clang follows the default clang, the build's compiler, whose
  # precompiled header it reads (Debian 12: python3-clang-14; Debian 13:
  # python3-clang-19)
  python3-clang
)

# What differs by release. Debian 13's libxlsxwriter-dev names minizip in
# its pkg-config file without depending on libminizip-dev.
# The fuzz and sanitizer builds: clang with its runtimes (libFuzzer,
# AddressSanitizer, UndefinedBehaviorSanitizer, ThreadSanitizer), all in
# libclang-rt-<version>-dev for the release's clang (14 on Debian 12, 19 on 13).
if [ "$release" = bookworm ]; then
  PACKAGES+=(fonts-liberation2)
  FUZZ_PACKAGES=(clang libclang-rt-14-dev llvm-14)
else
  PACKAGES+=(fonts-liberation libminizip-dev)
  FUZZ_PACKAGES=(clang libclang-rt-19-dev llvm-19)
fi
if [ "${1:-}" = --fuzz ]; then
  PACKAGES=("${FUZZ_PACKAGES[@]}")
fi

# One query over every package dpkg knows: a name counts as present when a
# package of that name is "installed" (not a removed package whose
# configuration files stay, nor one half installed), or when an installed
# package provides it (Debian 13's qt6-base-dev provides libqt6opengl6-dev).
declare -A installed=()
while IFS='|' read -r state name provides; do
  if [ "$state" != installed ]; then continue; fi
  installed[$name]=1
  IFS=',' read -ra provided <<<"$provides"
  for entry in "${provided[@]}"; do
    entry=${entry# }
    installed[${entry%% *}]=1
  done
done < <(dpkg-query -W -f='${db:Status-Status}|${Package}|${Provides}\n')
missing=()
for p in "${PACKAGES[@]}"; do
  if [ -z "${installed[$p]:-}" ]; then missing+=("$p"); fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
