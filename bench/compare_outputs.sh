#!/usr/bin/env bash
# Runs two builds of mxarc on the same saved answers and requires the same
# bytes on standard output and standard error and the same exit status:
#
#   bash bench/compare_outputs.sh OLD_MXARC NEW_MXARC [FILE_OR_DIR...]
#
# Without FILE_OR_DIR: the bench answers (build-bench/bench/answers, or
# $MXARC_BENCH_BUILD/bench/answers; bench/run.sh writes them), the seeds in
# fuzz/corpus/*, the answer files of the golden cases and, when it has been
# unpacked by the conformance test, the W3C XML conformance suite. Every file
# goes through `list`, `view` and `view --include-body`, each with
# MXARC_EAST_ASIAN_WIDTH=0 and =1. Prints one line per difference and a
# count at the end; exits 1 when anything differs.
set -euo pipefail

if (($# < 2)); then
  echo "usage: bench/compare_outputs.sh OLD_MXARC NEW_MXARC [FILE_OR_DIR...]" >&2
  exit 2
fi
old=$(realpath "$1")
new=$(realpath "$2")
shift 2

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${MXARC_BENCH_BUILD:-$repo/build-bench}

sources=("$@")
if ((${#sources[@]} == 0)); then
  sources=("$build/bench/answers" "$repo"/fuzz/corpus/* "$repo/tests/golden/cases")
  for suite in "$repo"/build*/tests/conformance/suite; do
    [[ -d $suite ]] && { sources+=("$suite"); break; }
  done
fi

files=()
for source in "${sources[@]}"; do
  if [[ -d $source ]]; then
    while IFS= read -r -d '' f; do files+=("$f"); done < <(
      find -H "$source" -type f \( -path '*/fuzz/corpus/*' -o -name '*.xml' \
        -o -name '*.XML' \) -print0 | sort -z)
  elif [[ -f $source ]]; then
    files+=("$source")
  else
    echo "compare_outputs: no such file or folder: $source" >&2
    exit 2
  fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# run BINARY TAG WIDTH ARGS...: output to $work/TAG.out, .err and .status.
run() {
  local binary=$1 tag=$2 width=$3
  shift 3
  local status=0
  MXARC_EAST_ASIAN_WIDTH=$width "$binary" "$@" >"$work/$tag.out" \
    2>"$work/$tag.err" </dev/null || status=$?
  echo "$status" >"$work/$tag.status"
}

runs=0
differences=0
for f in "${files[@]}"; do
  for command in list view view-body; do
    args=(list --response-file "$f")
    [[ $command == view ]] && args=(view --response-file "$f")
    [[ $command == view-body ]] && args=(view --include-body --response-file "$f")
    for width in 0 1; do
      run "$old" old "$width" "${args[@]}"
      run "$new" new "$width" "${args[@]}"
      runs=$((runs + 1))
      for part in out err status; do
        if ! cmp -s "$work/old.$part" "$work/new.$part"; then
          echo "DIFFERS ($part): $command, width $width: $f"
          differences=$((differences + 1))
        fi
      done
    done
  done
done

echo "compare_outputs: ${#files[@]} files, $runs runs of each build," \
  "$differences differences"
((differences == 0))
