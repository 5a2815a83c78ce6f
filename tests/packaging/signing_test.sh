#!/usr/bin/env bash
# Signs the packages of an earlier build with throwaway keys and checks the
# signatures:
#
#   - openssl makes a certificate authority (a root and an intermediate), a
#     code-signing certificate under it and a time-stamping one, gpg an
#     OpenPGP key; all of them live in a temporary folder that is removed at
#     the end;
#   - a time-stamping service of its own answers on the loopback
#     (timestamp_server.py, with openssl ts);
#   - scripts/package.sh --pack-only, run in BUILD_TREE with
#     MXARC_SIGNING_CERT (the certificate and the intermediate),
#     MXARC_SIGNING_KEY, MXARC_TIMESTAMP_URL (that service) and
#     MXARC_APT_SIGNING_KEY, packs the programs of that build again into the
#     temporary folder;
#   - osslsigncode verify, trusting the root alone, accepts the exe inside
#     the zip, the exe inside the MSI (msiextract) and the MSI itself, each
#     signed by the test certificate and time-stamped by the service, and
#     refuses each against another root;
#   - SHA256SUMS and the SBOMs of the signed packages describe them;
#   - apt trusts the signed repository by the public key and refuses
#     changed copies of it (tests/packaging/apt_repo_test.sh).
#
#   tests/packaging/signing_test.sh BUILD_TREE
#
# BUILD_TREE is a source tree in which scripts/package.sh has built the
# programs (build-package/, build-package-windows/). Run by
# scripts/package.sh.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
[[ $# == 1 && -d $1/build-package-windows/stage ]] || {
  echo "usage: tests/packaging/signing_test.sh BUILD_TREE" >&2
  exit 2
}
tree=$(realpath "$1")

fail() {
  echo "signing_test: $*" >&2
  exit 1
}

work=$(mktemp -d /tmp/mxarc-signing.XXXXXX)
keys=$work/keys
timestamp_server=
cleanup() {
  if [[ -n $timestamp_server ]]; then kill "$timestamp_server" 2>/dev/null || true; fi
  GNUPGHOME=$keys/gnupg gpgconf --kill gpg-agent 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -m 700 "$keys"

echo "== throwaway keys"
cat >"$keys/extensions.cnf" <<'EOF'
[root]
basicConstraints = critical, CA:true
keyUsage = critical, keyCertSign, cRLSign
subjectKeyIdentifier = hash
[intermediate]
basicConstraints = critical, CA:true, pathlen:0
keyUsage = critical, keyCertSign, cRLSign
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
[signer]
basicConstraints = critical, CA:false
keyUsage = critical, digitalSignature
extendedKeyUsage = codeSigning
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
[time_stamping]
basicConstraints = critical, CA:false
keyUsage = critical, digitalSignature
extendedKeyUsage = critical, timeStamping
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid
EOF
# certificate NAME SUBJECT ISSUER: a key and a certificate for one day,
# issued by ISSUER (itself when ISSUER is NAME).
certificate() {
  local name=$1 subject=$2 issuer=$3
  openssl req -new -newkey rsa:2048 -nodes -subj "/CN=$subject" \
    -keyout "$keys/$name.key" -out "$keys/$name.csr" 2>/dev/null
  local signer=(-CA "$keys/$issuer.pem" -CAkey "$keys/$issuer.key")
  [[ $issuer == "$name" ]] && signer=(-signkey "$keys/$name.key")
  openssl x509 -req -days 1 -in "$keys/$name.csr" "${signer[@]}" \
    -set_serial "0x$(openssl rand -hex 8)" -extfile "$keys/extensions.cnf" \
    -extensions "${4:-$name}" -out "$keys/$name.pem" 2>/dev/null
}
certificate root "mxarc test root" root
certificate intermediate "mxarc test intermediate" root
certificate signer "mxarc test signer" intermediate
certificate other "another root" other root
certificate time_stamping "mxarc test time-stamping" root
cat "$keys/signer.pem" "$keys/intermediate.pem" >"$keys/chain.pem"

# The time-stamping service: two requests, the exe's and the MSI's.
echo 01 >"$keys/time-stamping.serial"
cat >"$keys/time-stamping.cnf" <<EOF
[tsa]
default_tsa = service
[service]
serial = $keys/time-stamping.serial
crypto_device = builtin
signer_cert = $keys/time_stamping.pem
signer_key = $keys/time_stamping.key
signer_digest = sha256
default_policy = 1.2.3.4.1
digests = sha256, sha384, sha512
accuracy = secs:1
ordering = yes
tsa_name = yes
ess_cert_id_chain = no
ess_cert_id_alg = sha256
EOF
timeout 600 python3 "$here/timestamp_server.py" "$keys/time-stamping.cnf" 2 \
  >"$work/timestamp-port.txt" &
timestamp_server=$!
for _ in $(seq 100); do
  [[ -s $work/timestamp-port.txt ]] && break
  sleep 0.1
done
port=$(cat "$work/timestamp-port.txt")
[[ -n $port ]] || fail "the time-stamping service did not start"
# Straight to it, whatever proxy the environment names.
export no_proxy=127.0.0.1 NO_PROXY=127.0.0.1

export GNUPGHOME=$keys/gnupg
mkdir -m 700 "$GNUPGHOME"
gpg --batch --quiet --passphrase '' --quick-gen-key \
  'mxarc test archive <archive@example.invalid>' ed25519 sign 1d 2>/dev/null
gpg --batch --quiet --armor --export-secret-keys >"$keys/archive-secret.asc"
gpg --batch --quiet --armor --export >"$keys/archive-public.asc"
fingerprint=$(gpg --batch --quiet --with-colons --list-keys |
  awk -F: '$1 == "fpr" { print $10; exit }')

echo "== scripts/package.sh --pack-only with the keys"
signed=$work/dist
(cd "$tree" && MXARC_SIGNING_CERT=$keys/chain.pem \
  MXARC_SIGNING_KEY=$keys/signer.key \
  MXARC_TIMESTAMP_URL=http://127.0.0.1:$port \
  MXARC_APT_SIGNING_KEY=$keys/archive-secret.asc \
  bash scripts/package.sh --pack-only "$signed")
(cd "$signed" && sha256sum --quiet -c SHA256SUMS) ||
  fail "SHA256SUMS does not describe the signed packages"
msi=$(find "$signed" -maxdepth 1 -name '*.msi')
zip=$(find "$signed" -maxdepth 1 -name '*.zip')
for sbom in "$signed"/*.spdx.json; do
  package=${sbom%.spdx.json}
  grep -q "\"checksumValue\": \"$(sha256sum <"$package" | cut -d' ' -f1)\"" \
    "$sbom" || fail "${sbom##*/} does not describe the signed ${package##*/}"
done

echo "== osslsigncode verify"
mkdir "$work/zip" "$work/msi"
unzip -q "$zip" -d "$work/zip"
msiextract -C "$work/msi" "$msi" >/dev/null
signed_files=("$work"/zip/*/mxarc.exe "$work/msi/mxarc/mxarc.exe" "$msi")
for file in "${signed_files[@]}"; do
  osslsigncode verify -CAfile "$keys/root.pem" -TSA-CAfile "$keys/root.pem" \
    -in "$file" >"$work/verify.txt" 2>&1 ||
    fail "osslsigncode does not verify ${file#"$work"/}:
$(cat "$work/verify.txt")"
  grep -q "Subject: /CN=mxarc test signer" "$work/verify.txt" ||
    fail "${file#"$work"/} is not signed by the test signer"
  grep -q "Timestamp Server Signature verification: ok" "$work/verify.txt" ||
    fail "${file#"$work"/} has no valid time stamp:
$(cat "$work/verify.txt")"
  if osslsigncode verify -CAfile "$keys/other.pem" -TSA-CAfile "$keys/root.pem" \
    -in "$file" >"$work/verify.txt" 2>&1; then
    fail "${file#"$work"/} verifies against another root too"
  fi
  echo "signing_test: ${file#"$work"/} is signed by the test certificate" \
    "and time-stamped"
done
cmp "$work"/zip/*/mxarc.exe "$work/msi/mxarc/mxarc.exe" ||
  fail "the zip and the MSI hold different programs"

echo "== the signed apt repository"
[[ -f $signed/apt/dists/stable/InRelease && -f $signed/apt/dists/stable/Release.gpg ]] ||
  fail "the repository's Release is not signed"
exported=$(gpg --batch --with-colons --import-options show-only --import \
  <"$signed/apt/mxarc-archive-key.asc" | awk -F: '$1 == "fpr" { print $10; exit }')
[[ $exported == "$fingerprint" ]] ||
  fail "apt/mxarc-archive-key.asc is not the signing key: $exported"
! grep -q "PRIVATE KEY" "$signed/apt/mxarc-archive-key.asc" ||
  fail "apt/mxarc-archive-key.asc holds a secret key"
version=$(sed -n 's/^Version: //p' "$signed/apt/dists/stable/main/binary-amd64/Packages")
bash "$here/apt_repo_test.sh" "$signed/apt" "$keys/archive-public.asc" \
  "$version" "$signed/SHA256SUMS"
