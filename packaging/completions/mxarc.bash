# bash completion for mxarc: commands, flags, and file names after
# --response-file (-F). Flags that take a value complete nothing after them.

_mxarc() {
  local cur=${COMP_WORDS[COMP_CWORD]}
  local prev=
  ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}

  # "--flag=value" arrives as three words when "=" breaks words (bash's
  # default), as one otherwise; then the offers keep the "--flag=" in front.
  local prefix=
  if [[ $prev == = && COMP_CWORD -ge 2 ]]; then
    prev=${COMP_WORDS[COMP_CWORD - 2]}
  elif [[ $cur == --*=* ]]; then
    prev=${cur%%=*}
    prefix=${cur%%=*}=
    cur=${cur#*=}
  fi

  case $prev in
    --response-file | -F)
      compopt -o filenames 2>/dev/null
      local IFS=$'\n'
      COMPREPLY=($(compgen -f -- "$cur"))
      [[ -n $prefix ]] && COMPREPLY=("${COMPREPLY[@]/#/$prefix}")
      return 0
      ;;
    --username | -u | --password | -p | --mailbox-email | -m | \
      --limit | -L | --skip | -S | --message-id | -i)
      COMPREPLY=()
      return 0
      ;;
  esac

  # The command is the first word that is not a flag or a flag's value.
  local command= i word
  for ((i = 1; i < COMP_CWORD; i++)); do
    word=${COMP_WORDS[i]}
    case $word in
      --) break ;;
      list | view)
        command=$word
        break
        ;;
    esac
  done

  local words
  case $command in
    list)
      words="--help -h --debug --limit -L --skip -S --username -u
        --password -p --mailbox-email -m"
      ;;
    view)
      words="--help -h --debug --include-body --username -u --password -p
        --message-id -i --mailbox-email -m"
      ;;
    *)
      if [[ $cur == -* ]]; then
        words="--help -h --debug"
      else
        words="list view"
      fi
      ;;
  esac
  COMPREPLY=($(compgen -W "$words" -- "$cur"))
  return 0
}

complete -F _mxarc mxarc
