#!/usr/bin/env bash
# Keeps the house: clang-format over every tracked C++ file, clang-tidy (the
# checks of .clang-tidy) over the program's sources in the Linux build's
# compile database, the one include rule the libraries cannot enforce, and
# the length of the program's functions (at most 120 lines each, so that a
# reader can hold one in mind). Any finding fails. clang-tidy takes a few
# minutes on two cores.
#
#   scripts/lint.sh       after scripts/build.sh, which writes build/'s
#                         compile database
#
# The Windows sources (*_win32.cc, *_winhttp.cc) are not in that database:
# clang-tidy cannot compile them on Linux; the MinGW build's warnings cover
# them. The tests are left out too: GoogleTest's macros make them slow to
# analyse, and their case tables are written for the reader, not the checks.
set -euo pipefail
cd "$(dirname "$0")/.."

echo "== clang-format"
mapfile -t sources < <(git ls-files -- '*.cc' '*.h')
clang-format --dry-run --Werror "${sources[@]}"

echo "== include rules"
# The service call's pieces are internal to api/: only api/ and its tests
# include their header.
if git grep -n '"api/call_internal.h"' -- '*.cc' '*.h' ':!src/api/' ':!tests/api/'; then
  echo "api/call_internal.h is included outside api/" >&2
  exit 1
fi

echo "== function length"
# Names each function over the limit with its file, line and length.
mapfile -t program < <(git ls-files -- 'src/*.cc' 'src/*.h')
python3 tools/long_functions.py --max 120 "${program[@]}"

echo "== clang-tidy"
if [[ ! -f build/CMakeCache.txt ]]; then
  echo "build/ is not configured: run scripts/build.sh first" >&2
  exit 1
fi
# Writes build/compile_commands.json; nothing is rebuilt for it.
cmake -S . -B build -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
tidy=$(command -v run-clang-tidy-14 || command -v run-clang-tidy)
"$tidy" -p build -j 2 -quiet "$PWD/src/.*\\.cc\$" >build/clang-tidy.log 2>&1 || {
  sed 's/\x1b\[[0-9;]*m//g' build/clang-tidy.log |
    grep -E 'warning:|error:' | sort -u >&2 || true
  echo "clang-tidy found problems; the whole output is in build/clang-tidy.log" >&2
  exit 1
}
echo "clang-tidy: no findings"
