#!/usr/bin/env bash
# Checks which packages scripts/deps.sh finds missing, with a stand-in for
# dpkg-query (its answers set per case) and stand-ins for apt-get and sudo
# that only write down how they were called.
#   tests/scripts/test_deps.sh [project-dir]
set -uo pipefail
project=$(cd "${1:-$(dirname "$0")/../..}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"

# dpkg-query -W -f=FORMAT PACKAGE...: one line per package in FORMAT, with the
# fields ${Package}, ${Status} and ${db:Status-Status}; the states come from
# $work/states ("name state" lines, several lines for a package installed for
# several architectures, "name -" for a package dpkg does not know); any
# other package is installed.
cat > "$work/bin/dpkg-query" <<'FAKE'
#!/usr/bin/env bash
echo "$*" >> "$FAKE_DIR/dpkg-query.calls"
fmt='${Package}\n'; pkgs=()
for a in "$@"; do
  case $a in
    -W|--show) ;;
    -f=*|--showformat=*) fmt=${a#*=} ;;
    -*) echo "dpkg-query stand-in: option $a not known" >&2; exit 2 ;;
    *) pkgs+=("$a") ;;
  esac
done
rc=0
for p in "${pkgs[@]}"; do
  states=$(awk -v p="$p" '$1 == p { print $2 }' "$FAKE_DIR/states")
  [ -n "$states" ] || states=installed
  if [ "$states" = "-" ]; then echo "dpkg-query: no packages found matching $p" >&2; rc=1; continue; fi
  while read -r st; do
    out=${fmt//'${Package}'/$p}
    out=${out//'${db:Status-Status}'/$st}
    case $st in
      installed) status="install ok installed" ;;
      config-files) status="deinstall ok config-files" ;;
      half-installed) status="install reinstreq half-installed" ;;
      not-installed) status="unknown ok not-installed" ;;
      *) status="install ok $st" ;;
    esac
    out=${out//'${Status}'/$status}
    case $out in *'${'*) echo "dpkg-query stand-in: field not known in $fmt" >&2; exit 2 ;; esac
    printf '%b' "$out"
  done <<< "$states"
done
exit $rc
FAKE
cat > "$work/bin/apt-get" <<'FAKE'
#!/usr/bin/env bash
echo "$*" >> "$FAKE_DIR/apt-get.calls"
FAKE
cat > "$work/bin/sudo" <<'FAKE'
#!/usr/bin/env bash
exec "$@"
FAKE
chmod +x "$work/bin/"*
export FAKE_DIR="$work"

failures=0
# run_case NAME "STATES" "EXPECTED INSTALL ARGUMENTS" [no-fake-dpkg]
run_case() {
  local name=$1 states=$2 expected=$3
  rm -f "$work/"*.calls
  printf '%s\n' "$states" > "$work/states"
  local path="$work/bin:$PATH"
  if [ "${4:-}" = real-dpkg ]; then
    mkdir -p "$work/real"; cp "$work/bin/apt-get" "$work/bin/sudo" "$work/real/"
    path="$work/real:$PATH"
  fi
  if ! out=$(PATH="$path" bash "$project/scripts/deps.sh" 2>&1); then
    echo "FAIL $name: deps.sh failed: $out"; failures=$((failures + 1)); return
  fi
  local got=""
  [ -f "$work/apt-get.calls" ] && got=$(grep '^install' "$work/apt-get.calls" | sed 's/^install -y -q --no-install-recommends //')
  if [ "$got" != "$expected" ]; then
    echo "FAIL $name: installed \"$got\", expected \"$expected\""; failures=$((failures + 1)); return
  fi
  if [ -n "$expected" ] && ! grep -q '^update' "$work/apt-get.calls"; then
    echo "FAIL $name: no apt-get update before the install"; failures=$((failures + 1)); return
  fi
  if [ "${4:-}" != real-dpkg ]; then
    local calls; calls=$(wc -l < "$work/dpkg-query.calls")
    if [ "$calls" -ne 1 ]; then
      echo "FAIL $name: dpkg-query ran $calls times, once is enough"; failures=$((failures + 1)); return
    fi
  fi
  echo "ok   $name"
}

run_case "everything installed" "" ""
run_case "a package dpkg does not know" "zip -" "zip"
run_case "removed, configuration files left" "clang config-files" "clang"
run_case "not installed, half installed, unpacked only" \
  "$(printf 'cmake not-installed\nxauth half-installed\nunzip unpacked')" "cmake unzip xauth"
run_case "installed for one architecture, removed for another" \
  "$(printf 'libgl-dev config-files\nlibgl-dev installed')" ""
# The whole list unknown (no Debian package database): everything is missing.
all=$(sed -n '/^PACKAGES=(/,/^)/p' "$project/scripts/deps.sh" | grep -v '^\s*#' | sed '1d;$d' | tr -s ' \n' ' ' | sed 's/^ //;s/ $//')
run_case "nothing known" "$(for p in $all; do echo "$p -"; done)" "$all"
# With the real dpkg-query: the one query finds missing what asking for each
# package on its own finds missing on this machine.
if command -v dpkg-query >/dev/null; then
  expected=""
  for p in $all; do
    if [ "$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null)" != installed ]; then
      expected="${expected:+$expected }$p"
    fi
  done
  run_case "this machine, real dpkg-query" "" "$expected" real-dpkg
fi

if [ "$failures" -gt 0 ]; then echo "$failures case(s) failed"; exit 1; fi
echo "deps.sh finds every missing package with one query"
