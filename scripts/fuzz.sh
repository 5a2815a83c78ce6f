#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang and runs each one from its
# seed corpus for SECONDS seconds (default 60). Any crash, hang, leak,
# sanitizer report or out-of-memory fails the script; the input that caused
# it is kept under build-fuzz/artifacts/<target>/.
#
#   scripts/fuzz.sh [SECONDS]
#
# MXARC_FUZZ_BUILD_DIR names another build folder (default build-fuzz/).
#
# Needs clang-14 and its runtime libraries: `scripts/setup.sh fuzz`.
set -euo pipefail

seconds="${1:-60}"
if ! [[ "$seconds" =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: scripts/fuzz.sh [SECONDS]" >&2
  exit 2
fi

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${MXARC_FUZZ_BUILD_DIR:-$root/build-fuzz}"
compiler="${CXX_FUZZ:-clang++-14}"

if ! command -v "$compiler" >/dev/null; then
  echo "fuzz: $compiler not found; run scripts/setup.sh fuzz" >&2
  exit 2
fi

# -O1 without NDEBUG: fast enough to fuzz, and our asserts stay armed.
cmake -S "$root" -B "$build" -G Ninja \
  -DCMAKE_CXX_COMPILER="$compiler" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" \
  -DMXARC_FUZZ=ON -DMXARC_BUILD_TESTS=OFF -DMXARC_WERROR=ON >/dev/null
cmake --build "$build" -j2

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

# The seed folder and dictionary of each target, by the target's name.
seeds_of() {
  case "$1" in
    *_response_fuzzer | xml_*_fuzzer) echo xml ;;
    arguments_fuzzer) echo arguments ;;
    result_table_fuzzer | result_table_diff_fuzzer) echo result_table ;;
    help_layout_fuzzer) echo help_layout ;;
    *) echo "" ;;
  esac
}

failed=()
for binary in "$build"/fuzz/*_fuzzer; do
  name="$(basename "$binary")"
  seeds="$(seeds_of "$name")"
  corpus="$build/corpus/$name"
  artifacts="$build/artifacts/$name"
  log="$build/logs/$name.log"
  mkdir -p "$corpus" "$artifacts" "$(dirname "$log")"

  # New inputs go to the first folder, the build tree's working corpus; the
  # committed seeds are only read.
  args=("-max_total_time=$seconds" -rss_limit_mb=4096 -timeout=30
    -print_final_stats=1 "-artifact_prefix=$artifacts/" "$corpus")
  if [[ -n "$seeds" ]]; then
    args+=("$root/fuzz/corpus/$seeds")
    if [[ -f "$root/fuzz/$seeds.dict" ]]; then
      args=("-dict=$root/fuzz/$seeds.dict" "${args[@]}")
    fi
  fi
  # Findings of one target that only it checks stay in a folder of its name.
  if [[ -d "$root/fuzz/corpus/$name" ]]; then
    args+=("$root/fuzz/corpus/$name")
  fi

  echo "fuzz: $name for ${seconds}s"
  if "$binary" "${args[@]}" >"$log" 2>&1; then
    grep -E '^(Done|stat::number_of_executed_units)' "$log" | sed 's/^/  /' || true
  else
    echo "fuzz: $name FOUND A PROBLEM; the end of $log:" >&2
    tail -n 40 "$log" >&2
    ls "$artifacts" >&2
    failed+=("$name")
  fi
done

if ((${#failed[@]})); then
  echo "fuzz: findings in ${failed[*]}" >&2
  exit 1
fi
echo "fuzz: no findings"
