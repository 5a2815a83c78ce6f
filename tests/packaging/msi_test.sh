#!/usr/bin/env bash
# Installs the MSI of mxarc under Wine, in a fresh prefix of its own, the
# way an administrator deploys it, and checks each step:
#
#   msiexec /i MSI /qn      the files in "Program Files\mxarc", registered as
#                           installed, the folder at the end of the system
#                           PATH, and mxarc.exe --help runs from there;
#   msiexec /i NEWER /qn    a package of the next version (the same files, the
#                           README changed, made here with make_msi.py)
#                           replaces it in place: one product, one PATH entry;
#   msiexec /i MSI /qn      going back to the older one is refused;
#   msiexec /x NEWER /qn    every file, the folder, the registration and the
#                           PATH entry are gone.
#
#   tests/packaging/msi_test.sh dist/mxarc-VERSION-windows-x64.msi
#
# Needs wine64, msitools and Debian's python3 with the libmsi bindings
# (scripts/setup.sh windows and package). Now and then a Wine program hangs
# or fails at start-up under load: those steps are tried up to three times.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
[[ $# == 1 && -f $1 ]] || {
  echo "usage: tests/packaging/msi_test.sh MSI" >&2
  exit 2
}
msi=$(realpath "$1")

fail() {
  echo "msi_test: $*" >&2
  exit 1
}

work=$(mktemp -d /tmp/mxarc-msi.XXXXXX)
export WINEPREFIX=$work/prefix WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
wine=/usr/lib/wine/wine64
[[ -x $wine ]] || wine=$(command -v wine64 || command -v wine)
wineserver=/usr/lib/wine/wineserver
[[ -x $wineserver ]] || wineserver=$(command -v wineserver)
cleanup() {
  "$wineserver" -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Runs a Wine program until it ends with one of the given statuses, at most
# three times, each within five minutes, stopping the Wine server between
# tries; returns that status. Wine passes on the low byte of a Windows exit
# code: msiexec's 1603 (the installation failed) comes out as 67. What Wine
# writes on standard error is shown only for a try that failed.
wine_until() { # "STATUS..." program args...
  local wanted=" $1 " attempt status
  shift
  for attempt in 1 2 3; do
    status=0
    timeout 300 "$wine" "$@" </dev/null 2>"$work/stderr.txt" || status=$?
    [[ $wanted == *" $status "* ]] && return "$status"
    cat "$work/stderr.txt" >&2
    echo "msi_test: wine $* ended with $status (attempt $attempt)" >&2
    "$wineserver" -k 2>/dev/null || true
    sleep 1
    "$wineserver" -p 2>/dev/null || true
  done
  fail "wine $* ended with $status three times"
}
wine_must() { wine_until 0 "$@"; }

property() { # MSI, name
  msiinfo export "$1" Property | tr -d '\r' | awk -F'\t' -v name="$2" '$1 == name { print $2 }'
}

version=$(property "$msi" ProductVersion)
[[ $version =~ ^([0-9]+)\.([0-9]+)\.([0-9]+)$ ]] ||
  fail "$msi has no version major.minor.patch: '$version'"
newer_version=${BASH_REMATCH[1]}.${BASH_REMATCH[2]}.$((BASH_REMATCH[3] + 1))

# The package's files, and the next version's package: the same files, with
# a line added to the README so that its replacement shows.
msiextract -C "$work/files" "$msi" >/dev/null
cp -R "$work/files" "$work/newer-files"
echo "The next version." >>"$work/newer-files/mxarc/README.md"
newer=$work/mxarc-$newer_version-windows-x64.msi
SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(date +%s)} /usr/bin/python3 \
  "$root/packaging/windows/make_msi.py" "$work/newer-files/mxarc" \
  "$newer_version" "$newer"
code=$(property "$msi" ProductCode)
newer_code=$(property "$newer" ProductCode)
[[ -n $code && -n $newer_code && $code != "$newer_code" ]] ||
  fail "the two versions have no product codes of their own: $code $newer_code"
[[ $(property "$msi" UpgradeCode) == "$(property "$newer" UpgradeCode)" ]] ||
  fail "the two versions have different upgrade codes"

echo "msi_test: creating the Wine prefix $WINEPREFIX"
# One server for all the steps, not one per program; it changes into the
# prefix, which must exist first, and wineboot then fills it.
mkdir -p "$WINEPREFIX"
started=$SECONDS
"$wineserver" -p
wine_must wineboot
folder=$WINEPREFIX/drive_c/Program\ Files/mxarc
uninstall='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'

# The system PATH, one entry a line, without empty entries.
path_entries() {
  wine_must reg query \
    'HKLM\System\CurrentControlSet\Control\Session Manager\Environment' \
    /v PATH | tr -d '\r' | sed -n 's/^ *PATH *REG_[A-Z_]* *//p' |
    tr ';' '\n' | sed '/^$/d'
}
mxarc_entries() {
  path_entries | grep -c -x -F "C:\\Program Files\\mxarc\\" || true
}
registered() { # product code
  local status=0
  wine_until "0 1" reg query "$uninstall\\$1" >/dev/null 2>&1 || status=$?
  return "$status"
}
display_version() { # product code
  wine_must reg query "$uninstall\\$1" /v DisplayVersion |
    tr -d '\r' | sed -n 's/^ *DisplayVersion *REG_[A-Z_]* *//p'
}

path_before=$(path_entries)
[[ -n $path_before ]] || fail "the new prefix has no system PATH"

echo "== msiexec /i ${msi##*/} /qn"
wine_must msiexec /i "$msi" /qn
diff -r "$work/files/mxarc" "$folder" ||
  fail "the installed files are not the package's"
registered "$code" || fail "${msi##*/} is not registered as installed"
[[ $(display_version "$code") == "$version" ]] ||
  fail "the installed version is not $version"
[[ $(mxarc_entries) == 1 ]] ||
  fail "the system PATH does not name the folder once: $(path_entries)"
help=$(wine_must 'C:\Program Files\mxarc\mxarc.exe' --help)
grep -q 'Usage: mxarc.exe <command>' <<<"$help" ||
  fail "mxarc.exe --help printed no usage: $help"
echo "msi_test: installed $version; mxarc.exe --help runs from Program Files"

echo "== msiexec /i ${newer##*/} /qn"
wine_must msiexec /i "$newer" /qn
registered "$newer_code" || fail "the newer version is not registered"
! registered "$code" || fail "the older version is still registered"
[[ $(display_version "$newer_code") == "$newer_version" ]] ||
  fail "the installed version is not $newer_version"
diff -r "$work/newer-files/mxarc" "$folder" ||
  fail "the upgrade did not leave the newer version's files"
[[ $(mxarc_entries) == 1 ]] ||
  fail "after the upgrade the system PATH does not name the folder once: $(path_entries)"
echo "msi_test: upgraded in place to $newer_version"

echo "== msiexec /i ${msi##*/} /qn (older)"
wine_until 67 msiexec /i "$msi" /qn || true
if ! registered "$newer_code" || registered "$code"; then
  fail "the refused downgrade changed what is registered"
fi
diff -r "$work/newer-files/mxarc" "$folder" ||
  fail "the refused downgrade changed the installed files"
echo "msi_test: going back to $version is refused"

echo "== msiexec /x ${newer##*/} /qn"
wine_must msiexec /x "$newer" /qn
[[ ! -e $folder ]] || fail "left behind: $(find "$folder")"
! registered "$newer_code" || fail "the newer version is still registered"
[[ $(path_entries) == "$path_before" ]] ||
  fail "the system PATH is not what it was:"$'\n'"$(diff <(echo "$path_before") <(path_entries))"
echo "msi_test: removed every file and the PATH entry" \
  "($((SECONDS - started)) s under Wine)"
