#!/usr/bin/env bash
# Installs every Debian package that building and testing mxarc needs;
# `setup.sh windows` adds the Windows cross-build packages, `setup.sh package`
# the packaging tools, `setup.sh fuzz` clang for the fuzzers, `setup.sh bench`
# what bench/run.sh compares with.
# Idempotent; run as root. The package index is refreshed only when something
# is missing.
set -euo pipefail

packages=(
  cmake make g++ pkg-config
  googletest libgtest-dev libgmock-dev
  libcurl4-openssl-dev libssl-dev openssl
  python3 ca-certificates mandoc
)

# "package" adds what scripts/package.sh needs to build, check and try the
# Debian package (the Windows zip also needs "windows").
if [[ "${1:-}" == package ]]; then
  packages+=(dpkg-dev lintian man-db unzip binutils-mingw-w64-x86-64)
fi

# "windows" adds what the MinGW-w64 cross build and its tests under Wine need
# (scripts/test-windows.sh).
if [[ "${1:-}" == windows ]]; then
  packages+=(g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev wine wine64 ninja-build)
fi

# "fuzz" adds clang and its fuzzer and sanitizer runtimes (scripts/fuzz.sh).
if [[ "${1:-}" == fuzz ]]; then
  packages+=(clang-14 libclang-rt-14-dev ninja-build)
fi

# "bench" adds xmlwf (expat), the reference of bench/run.sh, and GNU time for
# checking its figures by hand.
if [[ "${1:-}" == bench ]]; then
  packages+=(expat time ninja-build)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
