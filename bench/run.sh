#!/usr/bin/env bash
# Whole-process benchmarks of mxarc against Debian's xmlwf (expat) and a C
# program that does nothing; see bench/README.md. One command from a fresh
# clone:
#
#   bash bench/run.sh
#
# Builds mxarc and the bench tools in release mode in build-bench/ (or
# $MXARC_BENCH_BUILD), writes the saved answers there once, then times every
# case on the same files: median wall time and median peak resident memory
# over $RUNS runs (default 7) after one warm-up run, and over $START_RUNS runs
# (default 51) for the start-up cases and the list sizes whose time per row
# is compared (a 10,000-row list is a few milliseconds of work, which seven
# runs do not pin down). Needs xmlwf (`bash scripts/setup.sh bench` installs
# it).
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${MXARC_BENCH_BUILD:-$repo/build-bench}
runs=${RUNS:-7}
start_runs=${START_RUNS:-51}

if ! command -v xmlwf >/dev/null; then
  echo "run.sh: xmlwf is missing; run: bash scripts/setup.sh bench" >&2
  exit 1
fi

generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
if [[ ! -f $build/CMakeCache.txt ]]; then
  # -O2, as every figure in bench/README.md so far was measured with it.
  cmake -S "$repo" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DMXARC_BUILD_TESTS=OFF \
    -DMXARC_BUILD_BENCH=ON -DMXARC_WERROR=ON >/dev/null
fi
cmake --build "$build" -j2 --target mxarc mxarc_bench_answers mxarc_bench_time \
  >/dev/null
cc -O2 -o "$build/bench/noop" "$repo/bench/noop.c"

data=$build/bench/answers
if [[ ! -f $data/view-100k.xml ]]; then
  mkdir -p "$data"
  "$build/bench/mxarc_bench_answers" "$data"
fi

mxarc=$build/src/mxarc
timer=$build/bench/mxarc_bench_time
noop=$build/bench/noop

# measure RUNS NAME COMMAND... [-- NAME COMMAND...]...: times the commands
# of one group in turns, prints a line for each and sets time_NAME, rss_NAME
# and cpu_NAME (median wall time, peak memory, CPU time).
measure() {
  local n=$1
  shift
  local names=() args=() expect_name=1 arg
  for arg in "$@"; do
    if ((expect_name)); then
      names+=("$arg")
      expect_name=0
    else
      args+=("$arg")
      [[ $arg == -- ]] && expect_name=1
    fi
  done
  local i=0 wall rss cpu
  while read -r wall rss cpu; do
    local name=${names[i]}
    printf -v "time_$name" '%s' "$wall"
    printf -v "rss_$name" '%s' "$rss"
    printf -v "cpu_$name" '%s' "$cpu"
    printf '%-22s %9.4f s %9d KiB   CPU %8.4f s\n' "$name" "$wall" "$rss" \
      "$cpu"
    i=$((i + 1))
  done < <("$timer" "$n" "${args[@]}")
  ((i == ${#names[@]})) || { echo "run.sh: measurement failed" >&2; exit 1; }
}

# ratio A B: A / B to two places.
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

echo "mxarc bench, $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) cores," \
  "load $(cut -d' ' -f1-3 /proc/loadavg)"
echo "files: $(cd "$data" && ls -l --block-size=K -- *.xml |
  awk '{ printf "%s %s  ", $9, $5 }')"
echo "medians of $runs runs (start-up and list sizes: $start_runs runs), after" \
  "one warm-up;"
echo "each group's commands take turns"
echo

measure "$runs" \
  list_1m "$mxarc" list --response-file "$data/list-1m.xml" -- \
  xmlwf_list_1m xmlwf "$data/list-1m.xml"
echo
measure "$runs" \
  view_body "$mxarc" view --include-body --response-file "$data/view-100k.xml" -- \
  view_table "$mxarc" view --response-file "$data/view-100k.xml" -- \
  xmlwf_view xmlwf "$data/view-100k.xml"
echo
measure "$start_runs" \
  noop "$noop" -- \
  help "$mxarc" --help -- \
  list_small "$mxarc" list --response-file "$data/list-small.xml"
echo
measure "$start_runs" \
  scale_3 "$mxarc" list --response-file "$data/list-small.xml" -- \
  scale_10k "$mxarc" list --response-file "$data/list-10k.xml" -- \
  scale_100k "$mxarc" list --response-file "$data/list-100k.xml" -- \
  scale_1m "$mxarc" list --response-file "$data/list-1m.xml"
echo
echo "ratios (mxarc / reference; targets: time <= 0.18 for list 1M and" \
  "0.20 for view, memory <= 0.75, start-up <= 1.50)"
printf '%-22s time %s  memory %s\n' "list 1M / xmlwf" \
  "$(ratio "$time_list_1m" "$time_xmlwf_list_1m")" \
  "$(ratio "$rss_list_1m" "$rss_xmlwf_list_1m")"
printf '%-22s time %s  memory %s\n' "view body / xmlwf" \
  "$(ratio "$time_view_body" "$time_xmlwf_view")" \
  "$(ratio "$rss_view_body" "$rss_xmlwf_view")"
printf '%-22s time %s  memory %s\n' "view table / xmlwf" \
  "$(ratio "$time_view_table" "$time_xmlwf_view")" \
  "$(ratio "$rss_view_table" "$rss_xmlwf_view")"
printf '%-22s time %s\n' "--help / noop" "$(ratio "$time_help" "$time_noop")"
printf '%-22s time %s\n' "list small / noop" \
  "$(ratio "$time_list_small" "$time_noop")"

# Time per row above the fixed cost of a run (the 3-row answer, timed in the
# same turns), so that start-up does not hide or fake a slope. Given in wall
# time and in CPU time: on a loaded machine the wall time of a 20 ms run is
# mostly waiting for a CPU, which says nothing about the program.
per_row() {
  awk -v t="$1" -v base="$2" -v rows="$3" \
    'BEGIN { printf "%.1f", (t - base) / rows * 1e9 }'
}
echo
echo "list, time per row above the 3-row run (target: within +/-30% of" \
  "each other)"
for kind in time cpu; do
  base_var=${kind}_scale_3
  p10k=$(per_row "$(eval echo \$${kind}_scale_10k)" "${!base_var}" 10000)
  p100k=$(per_row "$(eval echo \$${kind}_scale_100k)" "${!base_var}" 100000)
  p1m=$(per_row "$(eval echo \$${kind}_scale_1m)" "${!base_var}" 1000000)
  label=wall
  [[ $kind == cpu ]] && label=CPU
  printf '%-4s %-17s %7s ns  (x %s of 1M)\n' \
    "$label" "10,000 rows" "$p10k" "$(ratio "$p10k" "$p1m")" \
    "$label" "100,000 rows" "$p100k" "$(ratio "$p100k" "$p1m")" \
    "$label" "1,000,000 rows" "$p1m" "1.00"
done

# Instructions per input byte, counted by callgrind (user space only), which
# the load of a shared machine does not move, and where they go: the
# reader's first stage (the index kernels); its second stage with the
# records, since the decoder's handling of each element is inlined into the
# reading loop; decoding the noted texts in place once the answer is read;
# and the table or the message blocks. "other" is start-up, reading the
# file and the rest. INSTRUCTIONS=0 leaves this out.
if [[ ${INSTRUCTIONS:-1} != 0 ]]; then
  if ! command -v valgrind >/dev/null; then
    echo "run.sh: valgrind is missing; run: bash scripts/setup.sh bench" >&2
    exit 1
  fi
  echo
  echo "instructions per input byte (callgrind), by phase"
  printf '%-22s %7s %8s %8s %8s %8s %8s\n' "" total stage1 stage2 \
    decoding output other
  counts=$(mktemp -d)
  trap 'rm -rf "$counts"' EXIT
  # count NAME FILE ARGS...: one line of figures for mxarc ARGS on FILE.
  count() {
    local name=$1 file=$2
    shift 2
    valgrind --tool=callgrind --callgrind-out-file="$counts/$name.out" \
      "$mxarc" "$@" --response-file "$file" >/dev/null 2>"$counts/$name.log"
    callgrind_annotate --inclusive=yes "$counts/$name.out" 2>/dev/null |
      awk -v name="$name" -v bytes="$(stat -c %s "$file")" '
        function n(s) { gsub(",", "", s); return s + 0 }
        /PROGRAM TOTALS/ { total = n($1) }
        /index_internal::IndexBlocks/ { stage1 += n($1) }
        /xml::Reader::Read</ { read = n($1) }
        /decodeAnswer</ { decode = n($1) }
        /ResultTable::Print|WriteMessageBlocks\(/ { out += n($1) }
        END {
          printf "%-22s %7.2f %8.2f %8.2f %8.2f %8.2f %8.2f\n", name,
            total / bytes, stage1 / bytes, (read - stage1) / bytes,
            (decode - read) / bytes, out / bytes,
            (total - decode - out) / bytes
        }'
  }
  count list_100k "$data/list-100k.xml" list
  count view_100k_body "$data/view-100k.xml" view --include-body
  count view_100k_table "$data/view-100k.xml" view
fi
