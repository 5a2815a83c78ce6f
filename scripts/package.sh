#!/usr/bin/env bash
# Builds the release artifacts into dist/ and tries them:
#
#   dist/mxarc_VERSION_amd64.deb               the Debian package
#   dist/mxarc-VERSION-windows-x64.zip         mxarc.exe with README, LICENSE,
#                                              THIRD-PARTY-NOTICES.txt and the
#                                              PowerShell completion
#   dist/ARTIFACT.spdx.json                    an SPDX 2.3 SBOM of each
#   dist/SHA256SUMS                            the SHA-256 sums of all of them
#
#   scripts/package.sh                  build in build-package/ and
#                                       build-package-windows/, then try them
#   scripts/package.sh --reproducible   build twice, from two clean copies of
#                                       the last commit at two different
#                                       paths, require the same bytes, then
#                                       try the first copy's artifacts
#   scripts/package.sh --build-only     only build dist/ (what each copy of
#                                       --reproducible runs)
#
# Both are Release builds with warnings as errors, the Linux one with
# Debian's hardening flags (dpkg-buildflags). They are reproducible: file
# times inside them are SOURCE_DATE_EPOCH (the time of the last commit; the
# date of the Debian changelog outside a git checkout), owners are root,
# order is sorted, the umask is 022, and no build path is compiled in
# (MXARC_REPRODUCIBLE). Every static piece of the toolchain linked into
# either program must have its notice (packaging/third_party.json).
# The .deb must pass lintian without errors or warnings; it is then
# installed with apt-get, run from PATH and purged again, and must leave
# nothing behind. The zipped exe must be stripped, under 6 MB, carry its
# version resource and manifest, and run under Wine. Run as root.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
mode=${1:-}
case $mode in
  "" | --reproducible | --build-only) ;;
  *)
    echo "usage: scripts/package.sh [--reproducible | --build-only]" >&2
    exit 2
    ;;
esac

# Whatever the caller's settings, the same files come out.
umask 022
export TZ=UTC

if [[ $mode != --build-only ]]; then
  bash scripts/setup.sh
  bash scripts/setup.sh windows
  bash scripts/setup.sh package
fi

version=$(sed -n 's/^project(mxarc VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
[[ -n $version ]] || { echo "package: no version in CMakeLists.txt" >&2; exit 1; }
deb=dist/mxarc_${version}_amd64.deb
zip_name=mxarc-${version}-windows-x64
zip=dist/$zip_name.zip

fail() {
  echo "package: $*" >&2
  exit 1
}

# The time written into the packages: the last commit's, or, in a copy of
# the sources without git, the date of the newest Debian changelog entry.
if [[ -z ${SOURCE_DATE_EPOCH:-} ]]; then
  if [[ $(git rev-parse --show-toplevel 2>/dev/null) == "$root" ]]; then
    SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
  else
    changelog_date=$(sed -n 's/^ -- .*  \([A-Z][a-z][a-z], .*\)$/\1/p' \
      packaging/debian/changelog.in | head -n 1)
    SOURCE_DATE_EPOCH=$(date -d "$changelog_date" +%s)
  fi
fi
export SOURCE_DATE_EPOCH
echo "package: SOURCE_DATE_EPOCH=$SOURCE_DATE_EPOCH ($(date -d "@$SOURCE_DATE_EPOCH"))"

generator=()
command -v ninja >/dev/null && generator=(-G Ninja)

# No path of the machine that built them may be in the packages: neither
# the source tree nor the build folders.
check_no_build_paths() { # folder with the unpacked files, artifact
  local found
  found=$(grep -r -a -l -F -e "$root" -e build-package "$1" || true)
  [[ -z $found ]] || fail "$2 holds a build path in: $found"
}

build_packages() {
  rm -rf dist
  mkdir -p dist

  echo "== Debian package"
  export DEB_BUILD_MAINT_OPTIONS=hardening=+all
  cmake -S . -B build-package "${generator[@]}" -DCMAKE_BUILD_TYPE=Release \
    -DMXARC_BUILD_TESTS=OFF -DMXARC_WERROR=ON -DMXARC_REPRODUCIBLE=ON \
    -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
    -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" >/dev/null
  cmake --build build-package -j2
  python3 packaging/third_party.py check deb build-package/src/mxarc.map \
    "$root/build-package"
  rm -rf build-package/cpack
  # CPack takes the times in the package from SOURCE_DATE_EPOCH, sorts the
  # files and makes root their owner.
  (cd build-package && cpack -B cpack >/dev/null)
  cp "build-package/cpack/$(basename "$deb")" "$deb"
  rm -rf build-package/unpacked
  dpkg-deb -x "$deb" build-package/unpacked
  check_no_build_paths build-package/unpacked "$deb"

  echo "== Windows zip"
  cmake -S . -B build-package-windows -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DMXARC_BUILD_TESTS=OFF -DMXARC_WERROR=ON \
    -DMXARC_REPRODUCIBLE=ON >/dev/null
  cmake --build build-package-windows -j2
  python3 packaging/third_party.py check zip \
    build-package-windows/src/mxarc.exe.map "$root/build-package-windows"
  # The zip is made here rather than by CPack, whose entries carry extra
  # fields (owner, access and creation times): the installed files,
  # stripped, with fixed modes and times, sorted by name, no extra fields.
  local stage=build-package-windows/stage
  rm -rf "$stage"
  cmake --install build-package-windows --prefix "$stage/$zip_name" --strip \
    >/dev/null
  find "$stage" -type d -exec chmod 755 {} +
  find "$stage" -type f -exec chmod 644 {} +
  chmod 755 "$stage/$zip_name/mxarc.exe"
  find "$stage" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
  (cd "$stage" && find "$zip_name" | LC_ALL=C sort |
    zip -X -9 -q -@ "$root/$zip")
  check_no_build_paths "$stage" "$zip"

  echo "== SBOMs and checksums"

  python3 packaging/third_party.py sbom deb "$version" "$deb" "$deb.spdx.json"
  python3 packaging/third_party.py sbom zip "$version" "$zip" "$zip.spdx.json"
  (cd dist && sha256sum -- "$(basename "$deb")" "$(basename "$deb").spdx.json" \
    "$zip_name.zip" "$zip_name.zip.spdx.json" >SHA256SUMS)
  cat dist/SHA256SUMS
}

if [[ $mode == --reproducible ]]; then
  # Two copies of the last commit, at paths of different lengths, built one
  # after the other (so at different times), called with different umasks
  # and time zones.
  # Outside a git checkout the copies are of the tree, without the build
  # folders.
  in_git=0
  [[ $(git rev-parse --show-toplevel 2>/dev/null) == "$root" ]] && in_git=1
  if ((in_git)) && ! git diff --quiet HEAD; then
    echo "package: uncommitted changes are left out; the packages are built from HEAD"
  fi
  work=$(mktemp -d /tmp/mxarc-reproducible.XXXXXX)
  trap 'rm -rf "$work"' EXIT
  first=$work/one/mxarc
  second=$work/second/copy/of/mxarc-sources
  started=$SECONDS
  for tree in "$first" "$second"; do
    mkdir -p "$tree"
    if ((in_git)); then
      git archive HEAD | tar -x -C "$tree"
    else
      tar -c --exclude='./build*' --exclude=./dist --exclude=./.cache . |
        tar -x -C "$tree"
    fi
  done
  (cd "$first" && umask 022 && TZ=UTC bash scripts/package.sh --build-only)
  (cd "$second" && umask 077 && TZ=Pacific/Auckland \
    bash scripts/package.sh --build-only)
  [[ $(ls "$first/dist") == "$(ls "$second/dist")" ]] ||
    fail "the two builds made different files"
  for f in "$first"/dist/*; do
    cmp "$f" "$second/dist/${f##*/}" ||
      fail "${f##*/} differs between the builds at $first and $second"
  done
  echo "package: the builds at $first and $second are byte-identical" \
    "($((SECONDS - started)) s for both)"
  rm -rf dist
  cp -R "$first/dist" dist
  rm -rf "$work"
  trap - EXIT
else
  build_packages
fi
[[ $mode == --build-only ]] && exit 0
(cd dist && sha256sum --quiet -c SHA256SUMS) ||
  fail "dist/SHA256SUMS does not verify"

echo "== trying $deb"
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
release_date=$(date -u -d "@$SOURCE_DATE_EPOCH" +%Y-%m-%d)
grep -q "$release_date" <<<"$page" || fail "the manual page lacks the date $release_date"
notices=/usr/share/doc/mxarc/THIRD-PARTY-NOTICES.txt
for name in "GCC runtime libraries" "Unicode Character Database"; do
  grep -q "^$name" "$notices" || fail "$notices does not name the $name"
done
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

echo "== trying $zip"
unzip -l "$zip"

unpacked=build-package-windows/unpacked
rm -rf "$unpacked"
mkdir -p build-package-windows
unzip -q "$zip" -d "$unpacked"
top=$unpacked/mxarc-${version}-windows-x64
exe=$top/mxarc.exe
for f in mxarc.exe README.md LICENSE THIRD-PARTY-NOTICES.txt mxarc.ps1; do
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
