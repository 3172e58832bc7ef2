#!/usr/bin/env bash
# Checks which packages scripts/deps.sh finds missing, with a stand-in for
# dpkg-query (its package database set per case), a stand-in os-release for
# the release, and stand-ins for apt-get and sudo that only write down how
# they were called.
#   tests/scripts/test_deps.sh [project-dir]
set -uo pipefail
project=$(cd "${1:-$(dirname "$0")/../..}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"

# dpkg-query -W -f=FORMAT [PACKAGE...]: one line per package in FORMAT, with
# the fields ${Package}, ${Status}, ${db:Status-Status} and ${Provides}, from
# $work/db ("name state [provides...]" lines, several lines for a package
# installed for several architectures); without packages, every line.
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
[ ${#pkgs[@]} -gt 0 ] || pkgs=($(awk '{ print $1 }' "$FAKE_DIR/db" | awk '!seen[$0]++'))
rc=0
for p in "${pkgs[@]}"; do
  lines=$(awk -v p="$p" '$1 == p' "$FAKE_DIR/db")
  if [ -z "$lines" ]; then echo "dpkg-query: no packages found matching $p" >&2; rc=1; continue; fi
  while read -r _ st provides; do
    out=${fmt//'${Package}'/$p}
    out=${out//'${db:Status-Status}'/$st}
    out=${out//'${Provides}'/$provides}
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
  done <<< "$lines"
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
for r in bookworm:12 trixie:13; do
  printf 'PRETTY_NAME="Debian GNU/Linux %s (%s)"\nID=debian\nVERSION_ID="%s"\nVERSION_CODENAME=%s\n' \
    "${r#*:}" "${r%:*}" "${r#*:}" "${r%:*}" > "$work/os-${r%:*}"
done

# deps RELEASE [ARGS...]: runs deps.sh on that release with the stand-ins;
# its output in $out, the install arguments in $got.
deps() {
  local release=$1; shift
  rm -f "$work/"*.calls
  out=$(PATH="$work/bin:$PATH" ZUNDO_OS_RELEASE="$work/os-$release" bash "$project/scripts/deps.sh" "$@" 2>&1)
  local rc=$?
  got=""
  [ -f "$work/apt-get.calls" ] && got=$(grep '^install' "$work/apt-get.calls" | sed 's/^install -y -q --no-install-recommends //')
  return $rc
}

# What each release needs: all of it, on a machine where dpkg knows nothing.
: > "$work/db"
declare -A needed=()
for release in bookworm trixie; do
  deps $release || { echo "FAIL deps.sh failed on an empty machine ($release): $out"; exit 1; }
  needed[$release]=$got
done

failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }
# run_case NAME RELEASE "DB LINES" "EXPECTED INSTALL ARGUMENTS": the database
# holds every package the release needs, installed, then the case's lines
# (a name there replaces its line; "name -" takes it out of the database).
run_case() {
  local name=$1 release=$2 lines=$3 expected=$4
  : > "$work/db"
  for p in ${needed[$release]}; do
    printf '%s\n' "$lines" | awk -v p="$p" '$1 == p { found = 1 } END { exit !found }' || echo "$p installed" >> "$work/db"
  done
  printf '%s\n' "$lines" | awk 'NF && $2 != "-"' >> "$work/db"
  if ! deps "$release"; then fail "$name: deps.sh failed: $out"; return; fi
  if [ "$got" != "$expected" ]; then fail "$name: installed \"$got\", expected \"$expected\""; return; fi
  if [ -n "$expected" ] && ! grep -q '^update' "$work/apt-get.calls"; then
    fail "$name: no apt-get update before the install"; return
  fi
  if [ -z "$expected" ] && [ -f "$work/apt-get.calls" ]; then
    fail "$name: apt-get ran with nothing missing: $(cat "$work/apt-get.calls")"; return
  fi
  local calls; calls=$(wc -l < "$work/dpkg-query.calls")
  if [ "$calls" -ne 1 ]; then fail "$name: dpkg-query ran $calls times, once is enough"; return; fi
  echo "ok   $name"
}

run_case "everything installed" bookworm "" ""
run_case "everything installed, Debian 13" trixie "" ""
run_case "a package dpkg does not know" bookworm "zip -" "zip"
run_case "removed, configuration files left" bookworm "clang config-files" "clang"
run_case "not installed, half installed, unpacked only" bookworm \
  "$(printf 'cmake not-installed\nxauth half-installed\nunzip unpacked')" "cmake unzip xauth"
run_case "installed for one architecture, removed for another" bookworm \
  "$(printf 'libgl-dev config-files\nlibgl-dev installed')" ""
# Debian 13: libqt6opengl6-dev is a name qt6-base-dev provides.
run_case "a name an installed package provides" trixie \
  "$(printf 'libqt6opengl6-dev -\nqt6-base-dev installed qt6-base-abi (= 6.8.2), libqt6opengl6-dev (= 6.8.2)')" ""
run_case "a name only a removed package provides" trixie \
  "$(printf 'libqt6opengl6-dev -\nqt6-base-dev config-files libqt6opengl6-dev (= 6.8.2)')" \
  "qt6-base-dev libqt6opengl6-dev"
run_case "nothing known" bookworm "$(for p in ${needed[bookworm]}; do echo "$p -"; done)" "${needed[bookworm]}"

# What differs by release: Debian 13's libxlsxwriter-dev reads minizip's
# pkg-config file without bringing it; Liberation 2 changed its name.
has() { [[ " ${needed[$1]} " == *" $2 "* ]]; }
for p in libminizip-dev fonts-liberation; do
  has trixie $p || fail "Debian 13 does not get $p"
done
has bookworm fonts-liberation2 || fail "Debian 12 does not get fonts-liberation2"
for p in fonts-liberation2 libclang-rt-14-dev; do
  has trixie $p && fail "Debian 13 gets $p, not its own"
done
: > "$work/db"
deps trixie --fuzz; [[ " $got " == *" libclang-rt-19-dev "* ]] || fail "--fuzz on Debian 13: $got"
deps bookworm --fuzz; [[ " $got " == *" libclang-rt-14-dev "* ]] || fail "--fuzz on Debian 12: $got"

# Another release: told at once what is supported, nothing asked of dpkg or apt.
printf 'PRETTY_NAME="Debian GNU/Linux 11 (bullseye)"\nID=debian\nVERSION_ID="11"\nVERSION_CODENAME=bullseye\n' > "$work/os-bullseye"
printf 'PRETTY_NAME="Ubuntu 24.04 LTS"\nID=ubuntu\nVERSION_ID="24.04"\nVERSION_CODENAME=noble\n' > "$work/os-noble"
for release in bullseye noble; do
  if deps $release; then fail "deps.sh went on on $release"
  elif [[ "$out" != *"Debian 12 (bookworm) and Debian 13 (trixie)"* ]]; then fail "$release: said \"$out\""
  elif [ -f "$work/dpkg-query.calls" ] || [ -f "$work/apt-get.calls" ]; then fail "$release: went on to dpkg or apt"
  else echo "ok   $release told what is supported"
  fi
done

# With the real dpkg-query and this machine's release: the one query finds
# missing what asking for each name on its own (a package of that name, or
# an installed package providing it) finds missing on this machine.
if command -v dpkg-query >/dev/null && [ -r /etc/os-release ]; then
  release=$(. /etc/os-release; echo "${VERSION_CODENAME:-}")
  if [ -n "${needed[$release]:-}" ]; then
    provided=$(dpkg-query -W -f='${db:Status-Status}|${Provides}\n' | awk -F'|' '$1 == "installed" { print $2 }' |
               tr ',' '\n' | sed 's/^ *//; s/ .*//' | sort -u)
    expected=""
    for p in ${needed[$release]}; do
      if [ "$(dpkg-query -W -f='${db:Status-Status}\n' "$p" 2>/dev/null | grep -c '^installed$')" -eq 0 ] &&
         ! grep -qx -- "$p" <<< "$provided"; then
        expected="${expected:+$expected }$p"
      fi
    done
    mkdir -p "$work/real"; cp "$work/bin/apt-get" "$work/bin/sudo" "$work/real/"
    rm -f "$work/"*.calls
    PATH="$work/real:$PATH" bash "$project/scripts/deps.sh" >/dev/null 2>&1 || fail "deps.sh failed with the real dpkg-query"
    got=""
    [ -f "$work/apt-get.calls" ] && got=$(grep '^install' "$work/apt-get.calls" | sed 's/^install -y -q --no-install-recommends //')
    if [ "$got" != "$expected" ]; then fail "this machine: installed \"$got\", expected \"$expected\""
    else echo "ok   this machine ($release), real dpkg-query"
    fi
  fi
fi

if [ "$failures" -gt 0 ]; then echo "$failures case(s) failed"; exit 1; fi
echo "deps.sh finds every missing package with one query, on Debian 12 and 13"
