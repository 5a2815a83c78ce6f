#!/usr/bin/env bash
# Drives the bash completion function of mxarc as bash does (COMP_WORDS,
# COMP_CWORD) and compares the offered words.
#
#   bash_completion_test.sh packaging/completions/mxarc.bash
set -uo pipefail

# shellcheck disable=SC1090
source "$1" || exit 1
failures=0

# check "LINE" "EXPECTED": completes the last word of LINE (split on spaces;
# a trailing space starts a new empty word) and compares the sorted offers.
check() {
  local line=$1 expected=$2
  read -r -a COMP_WORDS <<<"$line"
  [[ $line == *" " ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _mxarc mxarc "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]:-}"
  local got
  got=$(printf '%s\n' "${COMPREPLY[@]}" | sed '/^$/d' | sort | tr '\n' ' ')
  got=${got% }
  expected=$(tr ' ' '\n' <<<"$expected" | sed '/^$/d' | sort | tr '\n' ' ')
  expected=${expected% }
  if [[ $got != "$expected" ]]; then
    echo "FAIL: '$line'"
    echo "  expected: $expected"
    echo "  got:      $got"
    failures=$((failures + 1))
  fi
}

# Commands, and the flags accepted before one.
check "mxarc " "list view"
check "mxarc l" "list"
check "mxarc v" "view"
check "mxarc x" ""
check "mxarc -" "--help -h --debug"
check "mxarc --de" "--debug"
check "mxarc --debug " "list view"

# Each command's flags, the application's included; no hidden flag.
check "mxarc list -" "--help -h --debug --limit -L --skip -S --username -u \
--password -p --mailbox-email -m"
check "mxarc view -" "--help -h --debug --include-body --username -u \
--password -p --message-id -i --mailbox-email -m"
check "mxarc list --" "--help --debug --limit --skip --username --password \
--mailbox-email"
check "mxarc view --i" "--include-body"
check "mxarc --debug view --m" "--message-id --mailbox-email"
check "mxarc list -u example.com --l" "--limit"
check "mxarc list --response-file" ""

# A flag's value is not completed; a word after it is a flag again.
check "mxarc list --limit " ""
check "mxarc view -u " ""
check "mxarc view --password " ""
check "mxarc list --limit 5 --s" "--skip"

# File names after the response-file flag, in every spelling.
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkdir "$dir/answers"
touch "$dir/answers/list.xml" "$dir/answers/view.xml" "$dir/answers/other.txt"
touch "$dir/answers/with space.xml"
cd "$dir" || exit 1
check "mxarc list --response-file answers/l" "answers/list.xml"
check "mxarc view -F answers/v" "answers/view.xml"
check "mxarc list --response-file " "answers"
check "mxarc --debug view --response-file answers/w" "answers/with space.xml"
# "=" splits words in bash by default: --response-file, =, the value.
check "mxarc list --response-file = answers/o" "answers/other.txt"
# Without "=" in COMP_WORDBREAKS the whole word arrives.
check "mxarc list --response-file=answers/l" "--response-file=answers/list.xml"
# Other flags' values are not file names.
check "mxarc list --username answers/l" ""

if ((failures)); then
  echo "$failures completion check(s) failed"
  exit 1
fi
echo "all completion checks passed"
