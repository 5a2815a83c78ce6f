#!/usr/bin/env bash
# Configures and builds mxarc and its tests into build/ (or $MXARC_BUILD_DIR).
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${MXARC_BUILD_DIR:-build}
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMXARC_WERROR=ON "$@" \
  >/dev/null
cmake --build "$build_dir" -j"$(nproc)"
