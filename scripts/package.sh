#!/usr/bin/env bash
# Builds the release artifacts into dist/ and tries them:
#
#   dist/mxarc_VERSION_amd64.deb           the Debian package
#   dist/mxarc-VERSION-windows-x64.zip     mxarc.exe with README, LICENSE and
#                                          the PowerShell completion
#
# Both are Release builds with warnings as errors, the Linux one with
# Debian's hardening flags (dpkg-buildflags). The .deb must pass lintian
# without errors or warnings; it is then installed with apt-get, run from
# PATH and purged again, and must leave nothing behind. The zipped exe must be
# stripped, under 6 MB, carry its version resource and manifest, and run
# under Wine. Run as root; build folders: build-package/ and
# build-package-windows/.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

bash scripts/setup.sh
bash scripts/setup.sh windows
bash scripts/setup.sh package

version=$(sed -n 's/^project(mxarc VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
[[ -n $version ]] || { echo "package: no version in CMakeLists.txt" >&2; exit 1; }
deb=dist/mxarc_${version}_amd64.deb
zip=dist/mxarc-${version}-windows-x64.zip
rm -rf dist
mkdir -p dist

fail() {
  echo "package: $*" >&2
  exit 1
}

generator=()
command -v ninja >/dev/null && generator=(-G Ninja)

echo "== Debian package"
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cmake -S . -B build-package "${generator[@]}" -DCMAKE_BUILD_TYPE=Release \
  -DMXARC_BUILD_TESTS=OFF -DMXARC_WERROR=ON \
  -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" >/dev/null
cmake --build build-package -j2
rm -rf build-package/cpack
(cd build-package && cpack -B cpack >/dev/null)
cp "build-package/cpack/$(basename "$deb")" "$deb"

dpkg-deb -c "$deb"
dpkg-deb -f "$deb" Package Version Depends
# Info tags are shown; warnings and errors fail.
lintian_status=0
lintian_out=$(lintian --info --fail-on error,warning "$deb" 2>&1) ||
  lintian_status=$?
grep -v '^running with root privileges' <<<"$lintian_out" || true
((lintian_status == 0)) || fail "lintian reports warnings or errors"

# Whatever happens below, the package and the Wine server do not outlive
# the script.
installed=0
wineserver=
cleanup() {
  if ((installed)); then apt-get purge -y -qq mxarc >/dev/null || true; fi
  if [[ -n $wineserver ]]; then "$wineserver" -k 2>/dev/null || true; fi
}
trap cleanup EXIT

echo "== installing $deb"
if dpkg-query -W -f='${Status}' mxarc 2>/dev/null | grep -q 'install ok'; then
  fail "mxarc is installed already; remove it first"
fi
before=$(dpkg-query -W -f='${Package}\n' | sort)
export DEBIAN_FRONTEND=noninteractive
installed=1
apt-get install -y -qq --no-install-recommends "./$deb" >/dev/null

out=$(cd /tmp && env -i PATH=/usr/bin:/bin mxarc list --response-file \
  /usr/share/doc/mxarc/examples/list.xml --limit 2)
tail -n 7 <<<"$out"
grep -q '| TOTAL: | 2 ' <<<"$out" || fail "mxarc from PATH printed no table"
[[ $(man -w mxarc) == /usr/share/man/man1/mxarc.1.gz ]] ||
  fail "man finds no mxarc page"
page=$(MANWIDTH=80 man -P cat mxarc 2>/dev/null)
grep -q "mxarc $version" <<<"$page" || fail "the manual page lacks the version"
completion=$(bash -c 'source /usr/share/bash-completion/completions/mxarc &&
  complete -p mxarc')
[[ $completion == "complete -F _mxarc mxarc" ]] ||
  fail "the bash completion does not register: $completion"

apt-get purge -y -qq mxarc >/dev/null
installed=0
if dpkg-query -W -f='${Status}' mxarc >/dev/null 2>&1; then
  fail "mxarc is still known to dpkg after the purge"
fi
for f in /usr/bin/mxarc /usr/share/man/man1/mxarc.1.gz /usr/share/doc/mxarc \
  /usr/share/bash-completion/completions/mxarc; do
  [[ ! -e $f ]] || fail "$f is left after the purge"
done
after=$(dpkg-query -W -f='${Package}\n' | sort)
[[ $before == "$after" ]] || fail "installing the package changed other packages:
$(diff <(echo "$before") <(echo "$after"))"
echo "package: installed, ran and purged cleanly"

echo "== Windows zip"
cmake -S . -B build-package-windows -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DMXARC_BUILD_TESTS=OFF -DMXARC_WERROR=ON \
  >/dev/null
cmake --build build-package-windows -j2
rm -rf build-package-windows/cpack
(cd build-package-windows && cpack -B cpack >/dev/null)
cp "build-package-windows/cpack/$(basename "$zip")" "$zip"
unzip -l "$zip"

unpacked=build-package-windows/unpacked
rm -rf "$unpacked"
unzip -q "$zip" -d "$unpacked"
top=$unpacked/mxarc-${version}-windows-x64
exe=$top/mxarc.exe
for f in mxarc.exe README.md LICENSE mxarc.ps1; do
  [[ -f $top/$f ]] || fail "$f is missing from $zip"
done

size=$(stat -c %s "$exe")
((size < 6 * 1024 * 1024)) || fail "mxarc.exe is $size bytes, not under 6 MB"
sections=$(x86_64-w64-mingw32-objdump -h "$exe")
! grep -q '\.debug_' <<<"$sections" || fail "mxarc.exe carries debug information"
grep -q ' \.rsrc ' <<<"$sections" || fail "mxarc.exe has no resource section"
# Resource types 0x10 (RT_VERSION) and 0x18 (RT_MANIFEST), one each.
resources=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n '/^The .rsrc/,$p')
for type in 000010 000018; do
  [[ $(grep -cE "^[0-9a-f]+ +Entry: ID: 0x$type," <<<"$resources") == 1 ]] ||
    fail "mxarc.exe lacks resource type 0x$type or has it twice"
done
# The version strings are UTF-16 in the resource, the manifest plain text.
wide=$(strings -e l "$exe")
grep -qx "$version" <<<"$wide" || fail "mxarc.exe has no version $version"
grep -qx "Copyright (c) 2026 the mxarc authors" <<<"$wide" ||
  fail "mxarc.exe has no copyright in its version resource"
for needle in '<longPathAware' 'true</longPathAware>' \
  '{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}' 'level="asInvoker"'; do
  grep -qF -- "$needle" "$exe" || fail "the manifest of mxarc.exe lacks $needle"
done
echo "package: mxarc.exe is $size bytes, stripped, with version and manifest"

# A Wine prefix of its own, created on first use and stopped at the end.
export WINEPREFIX=$root/build-package-windows/wine WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
wine=/usr/lib/wine/wine64
[[ -x $wine ]] || wine=$(command -v wine64 || command -v wine)
wineserver=/usr/lib/wine/wineserver
[[ -x $wineserver ]] || wineserver=$(command -v wineserver)
mkdir -p "$WINEPREFIX"
"$wine" wineboot >/dev/null 2>&1 </dev/null
cp examples/list.xml "$top/"
out=$(cd "$top" && "$wine" mxarc.exe list --response-file list.xml --limit 2 </dev/null)
printf '%s\n' "$out" | tail -n 7
grep -q '| TOTAL: | 2 ' <<<"$out" || fail "mxarc.exe did not run under Wine"

ls -l dist
echo "package: done"
