#!/usr/bin/env bash
# Builds the release artifacts into dist/ and tries them:
#
#   dist/mxarc_VERSION_amd64.deb               the Debian package
#   dist/mxarc-VERSION-windows-x64.zip         mxarc.exe with README, LICENSE,
#                                              THIRD-PARTY-NOTICES.txt and the
#                                              PowerShell completion
#   dist/mxarc-VERSION-windows-x64.msi         the same files as a Windows
#                                              Installer package, per machine
#   dist/apt/                                  an apt repository ("stable",
#                                              "main") with the .deb
#   dist/ARTIFACT.spdx.json                    an SPDX 2.3 SBOM of each package
#   dist/SHA256SUMS                            the SHA-256 sums of the packages
#                                              and SBOMs
#
#   scripts/package.sh                  build in build-package/ and
#                                       build-package-windows/, then try them
#   scripts/package.sh --reproducible   build twice, from two clean copies of
#                                       the last commit at two different
#                                       paths, require the same bytes, then
#                                       try the first copy's artifacts
#   scripts/package.sh --build-only     only build dist/ (what each copy of
#                                       --reproducible runs)
#   scripts/package.sh --pack-only [DIR]
#                                       only make the packages again from the
#                                       programs of an earlier build, into
#                                       DIR (new or empty) or dist/
#
# Signing: with MXARC_SIGNING_CERT (a PEM certificate chain, the signing
# certificate first) and MXARC_SIGNING_KEY (its PEM private key, not
# encrypted), mxarc.exe is signed before it is zipped and packed, and the MSI
# after, with osslsigncode (Authenticode, SHA-256); MXARC_TIMESTAMP_URL, if
# set, names an RFC 3161 time-stamping service for both signatures. With
# MXARC_APT_SIGNING_KEY (a file with an armored OpenPGP secret key without a
# passphrase), the repository's Release is signed (InRelease, Release.gpg)
# and the public key written beside it (apt/mxarc-archive-key.asc). Without
# them the packages are unsigned. --reproducible builds both copies unsigned
# and compares them, then signs the first copy's.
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
# version resource and manifest, and run under Wine. The MSI must hold the
# zip's files and agree with the exe's version resource; under Wine it must
# install, run, upgrade and uninstall cleanly (tests/packaging/msi_test.sh).
# A throwaway certificate authority and OpenPGP key then sign the packages
# again, and the signatures and the apt repository are checked
# (tests/packaging/signing_test.sh). Run as root.
set -euo pipefail
mode=${1:-}
case $mode in
  "" | --reproducible | --build-only) (($# <= 1)) || mode=-usage ;;
  --pack-only) (($# <= 2)) || mode=-usage ;;
  *) mode=-usage ;;
esac
if [[ $mode == -usage ]]; then
  echo "usage: scripts/package.sh [--reproducible | --build-only |" \
    "--pack-only [DIR]]" >&2
  exit 2
fi
# DIR as the caller named it.
pack_out=
[[ -n ${2:-} ]] && pack_out=$(realpath -m -- "$2")
cd "$(dirname "$0")/.."
root=$PWD

# Whatever the caller's settings, the same files come out.
umask 022
export TZ=UTC

if [[ $mode != --build-only && $mode != --pack-only ]]; then
  bash scripts/setup.sh
  bash scripts/setup.sh windows
  bash scripts/setup.sh package
fi

version=$(sed -n 's/^project(mxarc VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
[[ -n $version ]] || { echo "package: no version in CMakeLists.txt" >&2; exit 1; }
deb_name=mxarc_${version}_amd64.deb
deb=dist/$deb_name
zip_name=mxarc-${version}-windows-x64
zip=dist/$zip_name.zip
msi_name=$zip_name.msi
msi=dist/$msi_name

fail() {
  echo "package: $*" >&2
  exit 1
}

# Folders removed, and things stopped, however the script ends: work trees,
# key rings, the installed package, the Wine server.
temporary=()
gpg_homes=()
installed=0
wineserver=
on_exit() {
  if ((installed)); then apt-get purge -y -qq mxarc >/dev/null || true; fi
  if [[ -n $wineserver ]]; then "$wineserver" -k 2>/dev/null || true; fi
  local home
  for home in "${gpg_homes[@]}"; do
    GNUPGHOME=$home gpgconf --kill gpg-agent 2>/dev/null || true
  done
  rm -rf "${temporary[@]}" "${gpg_homes[@]}"
}
trap on_exit EXIT

# The signing keys are read by tools started in other folders.
for name in MXARC_SIGNING_CERT MXARC_SIGNING_KEY MXARC_APT_SIGNING_KEY; do
  if [[ -n ${!name:-} ]]; then
    [[ -f ${!name} && -r ${!name} ]] || fail "$name: cannot read ${!name}"
    export "$name=$(realpath "${!name}")"
  fi
done
if [[ -n ${MXARC_SIGNING_CERT:-} || -n ${MXARC_SIGNING_KEY:-} ]]; then
  [[ -n ${MXARC_SIGNING_CERT:-} && -n ${MXARC_SIGNING_KEY:-} ]] ||
    fail "set both MXARC_SIGNING_CERT and MXARC_SIGNING_KEY, or neither"
elif [[ -n ${MXARC_TIMESTAMP_URL:-} ]]; then
  fail "MXARC_TIMESTAMP_URL is set, but nothing is signed without" \
    "MXARC_SIGNING_CERT and MXARC_SIGNING_KEY"
fi
signing=0
[[ -n ${MXARC_SIGNING_CERT:-}${MXARC_APT_SIGNING_KEY:-} ]] && signing=1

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

# Builds both programs: the .deb in build-package/cpack/, and the Windows
# files, installed and stripped, with fixed modes and times, in
# build-package-windows/stage/.
build_programs() {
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
  rm -rf build-package/unpacked
  dpkg-deb -x "build-package/cpack/$deb_name" build-package/unpacked
  check_no_build_paths build-package/unpacked "$deb_name"

  echo "== Windows program"
  cmake -S . -B build-package-windows -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DMXARC_BUILD_TESTS=OFF -DMXARC_WERROR=ON \
    -DMXARC_REPRODUCIBLE=ON >/dev/null
  cmake --build build-package-windows -j2
  python3 packaging/third_party.py check zip \
    build-package-windows/src/mxarc.exe.map "$root/build-package-windows"
  local stage=build-package-windows/stage
  rm -rf "$stage"
  cmake --install build-package-windows --prefix "$stage/$zip_name" --strip \
    >/dev/null
  find "$stage" -type d -exec chmod 755 {} +
  find "$stage" -type f -exec chmod 644 {} +
  chmod 755 "$stage/$zip_name/mxarc.exe"
  find "$stage" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
  check_no_build_paths "$stage" "the Windows files"
}

# Signs a Windows program or package in place (Authenticode, SHA-256).
sign_authenticode() { # file
  local signed=$1.signed
  local args=(sign -certs "$MXARC_SIGNING_CERT" -key "$MXARC_SIGNING_KEY"
    -h sha256 -n mxarc)
  [[ -n ${MXARC_TIMESTAMP_URL:-} ]] && args+=(-ts "$MXARC_TIMESTAMP_URL")
  rm -f "$signed"
  osslsigncode "${args[@]}" -in "$1" -out "$signed" >/dev/null ||
    fail "osslsigncode could not sign $1"
  mv "$signed" "$1"
  echo "package: signed ${1##*/}"
}

# Writes the apt repository FOLDER/apt with the .deb in FOLDER: the package
# in pool/, its index in dists/stable/main/binary-amd64/ and the suite's
# Release (SHA-256 and SHA-512 only), dated SOURCE_DATE_EPOCH.
make_apt_repository() { # folder
  local repo=$1/apt
  local suite=$repo/dists/stable
  local index=$suite/main/binary-amd64
  mkdir -p "$repo/pool/main/m/mxarc" "$index"
  cp "$1/$deb_name" "$repo/pool/main/m/mxarc/"
  local hashes=(-o APT::FTPArchive::MD5=false -o APT::FTPArchive::SHA1=false)
  (cd "$repo" && apt-ftparchive "${hashes[@]}" packages pool) >"$index/Packages"
  gzip -9 -n -k "$index/Packages"
  local field fields=(Origin=mxarc Label=mxarc Suite=stable Codename=stable
    Architectures=amd64 Components=main "Description=mxarc releases"
    "Date=$(LC_ALL=C date -u -d "@$SOURCE_DATE_EPOCH" '+%a, %d %b %Y %H:%M:%S UTC')")
  local release=("${hashes[@]}")
  for field in "${fields[@]}"; do
    release+=(-o "APT::FTPArchive::Release::$field")
  done
  # Written beside the suite, so that it does not list itself.
  apt-ftparchive "${release[@]}" release "$suite" >"$repo/Release"
  mv "$repo/Release" "$suite/Release"
  [[ -n ${MXARC_APT_SIGNING_KEY:-} ]] && sign_release "$repo" "$suite"
  return 0
}

# Signs the suite's Release with MXARC_APT_SIGNING_KEY, imported into a key
# ring of its own that is removed again, and writes the public key into the
# repository.
sign_release() { # repository, suite folder
  local home
  home=$(mktemp -d /tmp/mxarc-gpg.XXXXXX)
  gpg_homes+=("$home")
  local gpg=(env GNUPGHOME="$home" gpg --batch --quiet --pinentry-mode error)
  "${gpg[@]}" --import "$MXARC_APT_SIGNING_KEY" 2>/dev/null ||
    fail "MXARC_APT_SIGNING_KEY: gpg cannot import $MXARC_APT_SIGNING_KEY"
  local key
  key=$("${gpg[@]}" --with-colons --list-secret-keys |
    awk -F: '$1 == "fpr" { print $10; exit }')
  [[ -n $key ]] || fail "MXARC_APT_SIGNING_KEY holds no secret key"
  local sign=("${gpg[@]}" --yes --local-user "$key" --digest-algo SHA512)
  if ! { "${sign[@]}" --clearsign --output "$2/InRelease" "$2/Release" &&
    "${sign[@]}" --armor --detach-sign --output "$2/Release.gpg" "$2/Release"; }; then
    fail "gpg could not sign with MXARC_APT_SIGNING_KEY (a key with a" \
      "passphrase cannot be used)"
  fi
  "${gpg[@]}" --armor --export "$key" >"$1/mxarc-archive-key.asc"
  GNUPGHOME=$home gpgconf --kill gpg-agent
  rm -rf "$home"
  echo "package: signed the apt repository's Release with $key"
}

# Makes the packages in OUT from the programs that build_programs left:
# signs the exe (when asked), zips it, packs the MSI and signs that, writes
# the apt repository, the SBOMs and the checksums.
pack() { # output folder
  local out=$1
  rm -rf "$out"
  mkdir -p "$out"
  cp "build-package/cpack/$deb_name" "$out/"

  echo "== Windows zip and MSI"
  local tree=build-package-windows/pack
  rm -rf "$tree"
  mkdir -p "$tree"
  cp -a "build-package-windows/stage/$zip_name" "$tree/"
  local exe=$tree/$zip_name/mxarc.exe
  if [[ -n ${MXARC_SIGNING_CERT:-} ]]; then
    sign_authenticode "$exe"
    chmod 755 "$exe"
    touch -d "@$SOURCE_DATE_EPOCH" "$exe"
  fi
  # The zip is made here rather than by CPack, whose entries carry extra
  # fields (owner, access and creation times): the installed files, with
  # fixed modes and times, sorted by name, no extra fields.
  (cd "$tree" && find "$zip_name" | LC_ALL=C sort |
    zip -X -9 -q -@ "$out/$zip_name.zip")
  # Debian's python3, which has the libmsi bindings (python3-gi).
  /usr/bin/python3 packaging/windows/make_msi.py "$tree/$zip_name" "$version" \
    "$out/$msi_name"
  [[ -n ${MXARC_SIGNING_CERT:-} ]] && sign_authenticode "$out/$msi_name"
  check_no_build_paths "$tree" "$zip_name.zip"
  check_no_build_paths "$out/$msi_name" "$msi_name"

  echo "== apt repository"
  make_apt_repository "$out"

  echo "== SBOMs and checksums"
  python3 packaging/third_party.py sbom deb "$version" "$out/$deb_name" \
    "$out/$deb_name.spdx.json"
  local artifact
  for artifact in zip msi; do
    python3 packaging/third_party.py sbom "$artifact" "$version" \
      "$out/$zip_name.$artifact" "$out/$zip_name.$artifact.spdx.json"
  done
  (cd "$out" && sha256sum -- "$deb_name" "$deb_name.spdx.json" \
    "$zip_name.zip" "$zip_name.zip.spdx.json" \
    "$msi_name" "$msi_name.spdx.json" >SHA256SUMS)
  cat "$out/SHA256SUMS"
}

# The unsigned packages are what is compared; signing comes after.
unsigned=(env -u MXARC_SIGNING_CERT -u MXARC_SIGNING_KEY
  -u MXARC_APT_SIGNING_KEY -u MXARC_TIMESTAMP_URL)

# The tree whose build folders hold the programs that the packages in dist/
# were made of: the signing test packs them again.
built=$root
case $mode in
  --reproducible)
    # Two copies of the last commit, at paths of different lengths, built
    # one after the other (so at different times), called with different
    # umasks and time zones.
    # Outside a git checkout the copies are of the tree, without the build
    # folders.
    in_git=0
    [[ $(git rev-parse --show-toplevel 2>/dev/null) == "$root" ]] && in_git=1
    if ((in_git)) && ! git diff --quiet HEAD; then
      echo "package: uncommitted changes are left out; the packages are built from HEAD"
    fi
    work=$(mktemp -d /tmp/mxarc-reproducible.XXXXXX)
    temporary+=("$work")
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
    (cd "$first" && umask 022 && TZ=UTC "${unsigned[@]}" \
      bash scripts/package.sh --build-only)
    (cd "$second" && umask 077 && TZ=Pacific/Auckland "${unsigned[@]}" \
      bash scripts/package.sh --build-only)
    files=$(cd "$first/dist" && find . -type f | LC_ALL=C sort)
    [[ $files == "$(cd "$second/dist" && find . -type f | LC_ALL=C sort)" ]] ||
      fail "the two builds made different files"
    while IFS= read -r f; do
      cmp "$first/dist/$f" "$second/dist/$f" ||
        fail "${f#./} differs between the builds at $first and $second"
    done <<<"$files"
    echo "package: the builds at $first and $second are byte-identical" \
      "($((SECONDS - started)) s for both)"
    if ((signing)); then
      (cd "$first" && bash scripts/package.sh --pack-only)
    fi
    rm -rf dist
    cp -R "$first/dist" dist
    rm -rf "$second"
    built=$first
    ;;
  --pack-only)
    [[ -f build-package/cpack/$deb_name && -d build-package-windows/stage ]] ||
      fail "--pack-only needs the programs of an earlier build"
    # A folder named by the caller is filled, never emptied.
    if [[ -n $pack_out && -e $pack_out ]] &&
      [[ ! -d $pack_out || -n $(ls -A "$pack_out") ]]; then
      fail "$pack_out exists and is not an empty folder"
    fi
    pack "${pack_out:-$root/dist}"
    exit 0
    ;;
  *)
    build_programs
    pack "$root/dist"
    ;;
esac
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

echo "== trying $msi"
msiinfo suminfo "$msi"
# The package holds the zip's files, byte for byte.
extracted=build-package-windows/msi-files
rm -rf "$extracted"
mkdir -p "$extracted"
msiextract -C "$extracted" "$msi" >/dev/null
in_msi=$(cd "$extracted/mxarc" && find . -type f -printf '%P\n' | LC_ALL=C sort)
in_zip=$(unzip -Z1 "$zip" | sed -n "s|^$zip_name/\(..*[^/]\)\$|\1|p" |
  LC_ALL=C sort)
[[ $in_msi == "$in_zip" ]] ||
  fail "$msi holds other files than $zip:"$'\n'"$(diff <(echo "$in_msi") <(echo "$in_zip"))"
while IFS= read -r f; do
  cmp "$extracted/mxarc/$f" "$top/$f" || fail "$f differs between $msi and $zip"
done <<<"$in_msi"
# Name, manufacturer and version are those of the exe's version resource.
properties=$(msiinfo export "$msi" Property | tr -d '\r')
msi_property() { awk -F'\t' -v name="$1" '$1 == name { print $2 }' <<<"$properties"; }
exe_resource() { grep -A1 -x -F "$1" <<<"$wide" | sed -n 2p; }
for pair in ProductName:ProductName Manufacturer:CompanyName \
  ProductVersion:ProductVersion; do
  msi_value=$(msi_property "${pair%%:*}")
  exe_value=$(exe_resource "${pair##*:}")
  [[ -n $msi_value && $msi_value == "$exe_value" ]] ||
    fail "the MSI's ${pair%%:*} is '$msi_value', the exe's ${pair##*:} '$exe_value'"
done
[[ $(msi_property ProductVersion) == "$version" ]] ||
  fail "the MSI's version is not $version"
# Read whole before it is searched: grep -q stops at the first match, and
# msiinfo, still writing, would die of SIGPIPE and fail the pipeline.
file_table=$(msiinfo export "$msi" File | tr -d '\r')
grep -q -P "^mxarc\.exe\t.*\t$version\.0\t" <<<"$file_table" ||
  fail "the MSI does not give mxarc.exe its file version $version.0"
/usr/bin/python3 -m unittest discover -s tests/packaging -p make_msi_test.py
bash tests/packaging/msi_test.sh "$msi"

echo "== signing and the apt repository"
if ((!signing)); then
  # Without keys nothing is signed.
  for file in "$exe" "$msi"; do
    rm -f build-package-windows/signature
    if osslsigncode extract-signature -in "$file" \
      -out build-package-windows/signature >/dev/null 2>&1; then
      fail "${file##*/} is signed, though no key was given"
    fi
  done
  for file in InRelease Release.gpg mxarc-archive-key.asc; do
    [[ ! -e dist/apt/dists/stable/$file && ! -e dist/apt/$file ]] ||
      fail "dist/apt holds $file, though no key was given"
  done
fi
cmp "$deb" "dist/apt/pool/main/m/mxarc/$deb_name" ||
  fail "the apt repository holds another $deb_name"
bash tests/packaging/signing_test.sh "$built"

ls -l dist
echo "package: done"
