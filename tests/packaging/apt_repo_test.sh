#!/usr/bin/env bash
# Points apt at a signed repository that scripts/package.sh wrote, as an
# administrator would:
#
#   deb [signed-by=KEY] file:REPO stable main
#
# with all of apt's state, lists, caches, sources and trusted keys in a
# temporary folder: of the machine's own apt set-up only the settings and
# the dpkg status are read (so that the dependencies resolve), and nothing
# is changed. Then:
#
#   - apt-get update accepts the repository, apt-get install --simulate
#     would install mxarc at VERSION, and the .deb that apt-get download
#     fetches has the sum that SHA256SUMS gives it;
#   - apt-get update refuses copies of it that are unsigned, whose Release
#     was changed after signing (a forged index with its hashes put into
#     Release and InRelease), whose index does not match Release, or that
#     another key signed; and then knows no mxarc.
#
#   tests/packaging/apt_repo_test.sh REPO KEY VERSION SHA256SUMS
#
# REPO is dist/apt of a build with MXARC_APT_SIGNING_KEY, KEY the public key
# that the repository is trusted by. Needs no root; as root, apt's download
# helpers run as root too, since its usual user cannot read the folders.
set -euo pipefail
[[ $# == 4 && -d $1 && -f $2 && -f $4 ]] || {
  echo "usage: tests/packaging/apt_repo_test.sh REPO KEY VERSION SHA256SUMS" >&2
  exit 2
}
repo=$(realpath "$1")
key=$(realpath "$2")
version=$3
sums=$(realpath "$4")

fail() {
  echo "apt_repo_test: $*" >&2
  exit 1
}

work=$(mktemp -d /tmp/mxarc-apt.XXXXXX)
cleanup() {
  if [[ -n ${GNUPGHOME:-} ]]; then gpgconf --kill gpg-agent 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# Runs apt-get with its state in a folder of its own, made anew, and a
# source list naming REPOSITORY; leaves the output in $work/out.txt and
# returns apt-get's status.
apt_in() { # state folder, repository, apt-get arguments...
  local state=$1 repository=$2
  shift 2
  mkdir -p "$state"/{lists/partial,archives/partial,sources.list.d,trusted.gpg.d,preferences.d}
  echo "deb [signed-by=$key] file:$repository stable main" >"$state/sources.list"
  local options=(
    -o "Dir::State=$state" -o "Dir::State::Lists=$state/lists"
    -o Dir::State::status=/var/lib/dpkg/status
    -o "Dir::Cache=$state" -o "Dir::Cache::archives=$state/archives"
    -o Dir::Cache::pkgcache= -o Dir::Cache::srcpkgcache=
    -o "Dir::Etc::sourcelist=$state/sources.list"
    -o "Dir::Etc::sourceparts=$state/sources.list.d"
    -o "Dir::Etc::trusted=$state/trusted.gpg"
    -o "Dir::Etc::trustedparts=$state/trusted.gpg.d"
    -o "Dir::Etc::preferences=$state/preferences"
    -o "Dir::Etc::preferencesparts=$state/preferences.d"
    -o "Dir::Log=$state" -o Debug::NoLocking=true
  )
  [[ $(id -u) == 0 ]] && options+=(-o APT::Sandbox::User=root)
  local status=0
  (cd "$state" && LC_ALL=C apt-get "${options[@]}" "$@") >"$work/out.txt" 2>&1 ||
    status=$?
  return "$status"
}

echo "== apt-get update with the repository"
state=$work/state
apt_in "$state" "$repo" update || fail "apt-get update failed:
$(cat "$work/out.txt")"
! grep -E '^(W|E):' "$work/out.txt" || fail "apt-get update warned"
apt_in "$state" "$repo" install --simulate mxarc ||
  fail "apt-get install --simulate mxarc failed:
$(cat "$work/out.txt")"
grep -F "Inst mxarc ($version mxarc:stable [amd64])" "$work/out.txt" ||
  fail "apt would not install mxarc $version:
$(cat "$work/out.txt")"
apt_in "$state" "$repo" download mxarc ||
  fail "apt-get download mxarc failed:
$(cat "$work/out.txt")"
deb=mxarc_${version}_amd64.deb
expected=$(awk -v name="$deb" '$2 == name { print $1 }' "$sums")
[[ -n $expected ]] || fail "$sums has no sum for $deb"
[[ $(sha256sum <"$state/$deb" | cut -d' ' -f1) == "$expected" ]] ||
  fail "the $deb that apt fetched does not have the sum in SHA256SUMS"
echo "apt_repo_test: apt accepts the repository and fetches mxarc $version" \
  "as SHA256SUMS has it"

# Rewrites the size and hashes of each index that a Release (or the text of
# an InRelease) lists, from the files now in the suite.
rehash() { # Release or InRelease, suite folder
  python3 - "$1" "$2" <<'EOF'
import hashlib, os, re, sys
release, suite = sys.argv[1], sys.argv[2]
algorithm, lines = None, []
with open(release, encoding="utf-8") as f:
    for line in f:
        field = re.match(r"^(SHA256|SHA512):", line)
        if field:
            algorithm = field.group(1).lower()
        entry = re.match(r"^ [0-9a-f]+ +\d+ (\S+)$", line.rstrip("\n"))
        if entry and algorithm:
            with open(os.path.join(suite, entry.group(1)), "rb") as index:
                data = index.read()
            line = " %s %16d %s\n" % (hashlib.new(algorithm, data).hexdigest(),
                                      len(data), entry.group(1))
        lines.append(line)
with open(release, "w", encoding="utf-8") as f:
    f.writelines(lines)
EOF
}

# An index that offers another mxarc: the version changed, written again
# compressed.
forge_index() { # suite folder
  local index=$1/main/binary-amd64
  sed -i "s/^Version: .*/Version: 99.0.0/" "$index/Packages"
  gzip -9 -n -c "$index/Packages" >"$index/Packages.gz"
}

# A second key, which the repository is not trusted by.
export GNUPGHOME=$work/gnupg
mkdir -m 700 "$GNUPGHOME"
gpg --batch --quiet --passphrase '' --quick-gen-key \
  'someone else <someone@example.invalid>' ed25519 sign 1d 2>/dev/null

# Each case: a copy of the repository, changed, and what apt says of it.
cases=(unsigned forged-release forged-index other-key)
for case in "${cases[@]}"; do
  copy=$work/$case
  cp -R "$repo" "$copy"
  suite=$copy/dists/stable
  case $case in
    unsigned)
      rm "$suite/InRelease" "$suite/Release.gpg"
      reason="is not signed"
      ;;
    forged-release)
      forge_index "$suite"
      rehash "$suite/Release" "$suite"
      rehash "$suite/InRelease" "$suite"
      reason="The following signatures were invalid: BADSIG"
      ;;
    forged-index)
      forge_index "$suite"
      reason="Hash Sum mismatch"
      ;;
    other-key)
      gpg --batch --quiet --yes --clearsign --output "$suite/InRelease" \
        "$suite/Release"
      gpg --batch --quiet --yes --armor --detach-sign \
        --output "$suite/Release.gpg" "$suite/Release"
      reason="NO_PUBKEY"
      ;;
  esac
  if apt_in "$work/state-$case" "$copy" update; then
    fail "apt-get update accepted the $case repository:
$(cat "$work/out.txt")"
  fi
  grep -q -F "$reason" "$work/out.txt" ||
    fail "apt-get update refused the $case repository, but not with '$reason':
$(cat "$work/out.txt")"
  if apt_in "$work/state-$case" "$copy" install --simulate mxarc; then
    fail "apt would install mxarc from the $case repository"
  fi
  grep -q "Unable to locate package mxarc" "$work/out.txt" ||
    fail "apt knows mxarc from the $case repository:
$(cat "$work/out.txt")"
  echo "apt_repo_test: the $case repository is refused ($reason)"
done
