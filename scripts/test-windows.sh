#!/usr/bin/env bash
# Cross-builds the Windows flavour of mxarc with MinGW-w64 into build-windows/
# (or $MXARC_WINDOWS_BUILD_DIR) and runs its CTest suite under Wine. The HTTP
# client tests talk to the local HTTPS test server, built natively into
# build-windows/host and started here; the test CA is added to the trusted
# roots of the build's own Wine prefix.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

bash scripts/setup.sh windows

build_dir=${MXARC_WINDOWS_BUILD_DIR:-build-windows}
jobs=$(nproc)

# The test server runs on Linux: Wine programs reach it over the loopback.
cmake -S . -B "$build_dir/host" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DMXARC_WERROR=ON \
  >/dev/null
cmake --build "$build_dir/host" --target mxarc_test_server -j"$jobs"
host_server=$root/$build_dir/host/tests/support/mxarc_test_server

cmake -S . -B "$build_dir" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DMXARC_HOST_TEST_SERVER="$host_server" -DMXARC_WERROR=ON >/dev/null
cmake --build "$build_dir" -j"$jobs"

# One Wine prefix per build folder (CMAKE_CROSSCOMPILING_EMULATOR names the
# same one); its first start-up takes a while, so it happens once, here.
export WINEPREFIX=$root/$build_dir/wine WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
wine=/usr/lib/wine/wine64
[[ -x $wine ]] || wine=$(command -v wine64 || command -v wine)
wineserver=/usr/lib/wine/wineserver
[[ -x $wineserver ]] || wineserver=$(command -v wineserver)
# One Wine server for all test processes instead of one per process, and
# Wine's background services started here, away from the test output (they
# would hold its pipes open).
# The server changes into the prefix, so on a fresh tree it must exist first;
# wineboot then fills the empty folder.
mkdir -p "$WINEPREFIX"
"$wineserver" -p
[[ -f $WINEPREFIX/system.reg ]] ||
  echo "test-windows: creating the Wine prefix $WINEPREFIX"
"$wine" wineboot >/dev/null 2>&1 </dev/null
certs=$root/tests/support/certs
"$wine" "$build_dir/tests/platform/mxarc_trust_test_ca.exe" "$certs/ca.pem"

servers=()
stop_all() {
  for pid in "${servers[@]}"; do kill "$pid" 2>/dev/null || true; done
  "$wineserver" -k 2>/dev/null || true
}
trap stop_all EXIT

# start_server NAME ARGS...: starts a test server on a free port and sets
# the variable NAME to that port.
start_server() {
  local name=$1
  shift
  local out=$build_dir/server-$name.out
  "$host_server" --lifetime 1200 "$@" \
    >"$out" 2>&1 &
  servers+=($!)
  local port=
  for _ in $(seq 100); do
    port=$(sed -n 's/^listening on 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$out")
    [[ -n $port ]] && break
    sleep 0.1
  done
  [[ -n $port ]] || { cat "$out"; echo "test-windows: $name did not start"; exit 1; }
  printf -v "$name" '%s' "$port"
}

record=$root/$build_dir/server-requests.txt
# 2 MiB of "a", for the answer too large for the memory a test leaves.
large_body=$root/$build_dir/large-body.txt
head -c $((2 << 20)) /dev/zero | tr '\0' a >"$large_body"
start_server MXARC_TEST_SERVER_PORT --record "$record" \
  --status 200 --body "hello" \
  --path /error --status 500 --body "boom" \
  --path /redirect/same --status 302 --header "Location: /final" \
  --path /redirect/relative --status 307 --header "Location: final" \
  --path /redirect/other --status 302 \
    --header "Location: https://127.0.0.1:1/final" \
  --path /redirect/http --status 301 \
    --header "Location: http://localhost:1/final" \
  --path /redirect/loop --status 302 --header "Location: /redirect/loop" \
  --path /final --status 200 --body "final" \
  --path /cut --status 200 --body "abcdefghij" --cut-after 4 \
  --path /large --status 200 --body-file "$large_body"
start_server MXARC_TEST_UNTRUSTED_PORT \
  --cert "$certs/untrusted.pem" --key "$certs/untrusted.key"
start_server MXARC_TEST_OTHER_HOST_PORT \
  --cert "$certs/other_host.pem" --key "$certs/other_host.key"
export MXARC_TEST_SERVER_PORT MXARC_TEST_UNTRUSTED_PORT \
  MXARC_TEST_OTHER_HOST_PORT
export MXARC_TEST_SERVER_RECORD=$record

# start_proxy NAME CONNECT-PORT [USER PASSWORD]: starts a tinyproxy of its
# own on a free port that lets CONNECT reach CONNECT-PORT only (and asks for
# Basic credentials USER PASSWORD when given), and sets the variable NAME to
# its port. Without tinyproxy the WinHTTP proxy tests skip; in CI they must
# not, so there it fails.
start_proxy() {
  local name=$1 connect_port=$2
  shift 2
  if ! command -v tinyproxy >/dev/null; then
    [[ ${CI:-} == true ]] && { echo "test-windows: tinyproxy is missing"; exit 1; }
    echo "test-windows: tinyproxy is not installed; the proxy tests skip"
    return
  fi
  local dir=$root/$build_dir/proxy-$name
  mkdir -p "$dir"
  rm -f "$dir/log"
  local port
  port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  {
    echo "Port $port"
    echo "Listen 127.0.0.1"
    echo "Allow 127.0.0.1"
    echo "LogFile \"$dir/log\""
    echo "LogLevel Info"
    echo "ConnectPort $connect_port"
    (($#)) && echo "BasicAuth $1 $2"
  } >"$dir/tinyproxy.conf"
  tinyproxy -d -c "$dir/tinyproxy.conf" >/dev/null 2>&1 &
  servers+=($!)
  for _ in $(seq 100); do
    (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
    sleep 0.1
  done
  printf -v "$name" '%s' "$port"
  export "$name"
  export "${name%_PORT}_LOG=$dir/log"
}
start_proxy MXARC_TEST_PROXY_PORT "$MXARC_TEST_SERVER_PORT"
start_proxy MXARC_TEST_REFUSING_PROXY_PORT 1
start_proxy MXARC_TEST_AUTH_PROXY_PORT "$MXARC_TEST_SERVER_PORT" \
  mxuser Pr0xy-S3CRET-pw

# Now and then a Wine process hangs or fails at start-up under load. CTest
# lists each program's tests by running it, and one failed listing ends the
# whole run, so the listing happens here first and is tried again: a program
# listed once is not run for it again. A test that fails is run once more
# before it counts as failed.
for attempt in 1 2 3; do
  if ctest --test-dir "$build_dir" -N >"$build_dir/test-list.txt" 2>&1; then
    break
  fi
  echo "test-windows: listing the tests failed (attempt $attempt):"
  grep -A4 'Error running test executable' "$build_dir/test-list.txt" || true
done
ctest --test-dir "$build_dir" --output-on-failure -j"$jobs" \
  --repeat until-pass:2
