#!/usr/bin/env bash
# Installs what is needed, builds, checks the style (scripts/lint.sh) and
# runs every test: the Linux build, the same suite under AddressSanitizer and
# UndefinedBehaviorSanitizer, a short run of every fuzzer, the release
# packages (scripts/package.sh, built twice and compared), and the Windows
# build under Wine.
#
#   scripts/test.sh          everything (what CI runs)
#   scripts/test.sh linux    only the Linux build and its tests
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
bash scripts/build.sh
bash scripts/lint.sh
ctest --test-dir build --output-on-failure -j"$(nproc)"
[[ "${1:-}" == linux ]] && exit 0

echo "== sanitizers"
bash scripts/sanitize.sh

echo "== fuzzers"
bash scripts/setup.sh fuzz
bash scripts/fuzz.sh "${MXARC_FUZZ_SECONDS:-40}"

# Release builds for Linux and Windows, made twice from clean copies of the
# last commit at two paths and required to be byte-identical, then the .deb
# installed and removed, the zipped exe run under Wine, the MSI installed,
# upgraded and removed under Wine, and the packages signed with throwaway
# keys, their signatures verified and the apt repository tried with apt.
# Before the Windows suite, so the run still ends with CTest's summary.
echo "== packages"
bash scripts/package.sh --reproducible

echo "== Windows build under Wine"
bash scripts/test-windows.sh
