#!/usr/bin/env bash
# Regenerates the test-only certificates of the local HTTPS test server. The
# keys are for tests on the loopback interface and protect nothing. The files
# are committed, so this runs only when they have to change.
#
#   ca.pem                 the test CA that test builds trust
#   server.pem/.key        127.0.0.1 and localhost, signed by the test CA
#   other_host.pem/.key    other-host.invalid only, signed by the test CA
#   untrusted_ca.pem       a CA nobody trusts
#   untrusted.pem/.key     127.0.0.1 and localhost, signed by the untrusted CA
set -euo pipefail
cd "$(dirname "$0")"

# Valid from 2000 to 2100, so a machine's clock never falls outside.
start=20000101000000Z
end=21000101000000Z
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Signs the request $1.csr with the extensions in $1.ext by the CA $2 (the
# CA itself when $3 is "self") into $1.pem, with the fixed validity above.
sign() {
  local db="$tmp/db-$1"
  mkdir -p "$db" && : >"$db/index" && echo 01 >"$db/serial"
  cat >"$tmp/$1.cnf" <<CNF
[ca]
default_ca = test
[test]
database = $db/index
serial = $db/serial
new_certs_dir = $db
default_md = sha256
policy = anything
unique_subject = no
copy_extensions = none
[anything]
commonName = supplied
CNF
  local signer=(-cert "$2.pem" -keyfile "$tmp/$2.key")
  if [[ "${3:-}" == self ]]; then signer=(-selfsign -keyfile "$tmp/$2.key"); fi
  openssl ca -batch -notext -config "$tmp/$1.cnf" "${signer[@]}" \
    -startdate "$start" -enddate "$end" -extfile "$tmp/$1.ext" \
    -in "$tmp/$1.csr" -out "$1.pem" 2>/dev/null
}

new_key() { openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out "$1"; }

make_ca() {  # name subject
  new_key "$tmp/$1.key"
  openssl req -new -key "$tmp/$1.key" -subj "/CN=$2" -out "$tmp/$1.csr"
  printf '%s\n' "basicConstraints=critical,CA:TRUE" \
    "keyUsage=critical,keyCertSign,cRLSign" "subjectKeyIdentifier=hash" \
    >"$tmp/$1.ext"
  sign "$1" "$1" self
}

make_leaf() {  # name ca subject-alt-names
  new_key "$1.key"
  openssl req -new -key "$1.key" -subj "/CN=mxarc test server" -out "$tmp/$1.csr"
  printf '%s\n' "subjectAltName=$3" "basicConstraints=critical,CA:FALSE" \
    "keyUsage=critical,digitalSignature" "extendedKeyUsage=serverAuth" \
    "authorityKeyIdentifier=keyid" >"$tmp/$1.ext"
  sign "$1" "$2"
}

make_ca ca "mxarc test CA"
make_ca untrusted_ca "mxarc untrusted test CA"
make_leaf server ca "IP:127.0.0.1,DNS:localhost"
make_leaf other_host ca "DNS:other-host.invalid"
make_leaf untrusted untrusted_ca "IP:127.0.0.1,DNS:localhost"
