#!/usr/bin/env bash
# Installs what is needed, builds, and lists the first messages of the
# bundled sample answer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh >/dev/null
./build/src/mxarc list --response-file examples/list.xml --limit 5
