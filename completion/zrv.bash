# bash completion for zrv: the command letter, the switches and long options, the archive name
# (*.ZRV, *.zrv and directories), then any file; the two archives of --repair. Needs nothing of
# the bash-completion package.

_zrv_archives()
{
    local cur=$1 name
    local IFS=$'\n'
    for name in $(compgen -f -- "$cur"); do
        if [[ -d $name ]]; then
            COMPREPLY+=("$name")
        else
            case ${name,,} in
                *.zrv) COMPREPLY+=("$name") ;;
            esac
        fi
    done
}

_zrv()
{
    local cur=${COMP_WORDS[COMP_CWORD]}
    COMPREPLY=()

    case $cur in
        -w*)
            # -wDIR: the work directory, written right after the letter
            compopt -o filenames 2>/dev/null
            local IFS=$'\n'
            COMPREPLY=($(compgen -d -P -w -- "${cur#-w}"))
            return
            ;;
        -*)
            COMPREPLY=($(compgen -W '-r -r2 -x -m -p -c -a -n -t -v -v2 -w -k --help --version
                --raw --names --json --lowercase --salvage --repair' -- "$cur"))
            return
            ;;
    esac

    # --repair takes two archives, the damaged one and the new one.
    if [[ ${COMP_WORDS[1]} == --repair ]]; then
        compopt -o filenames 2>/dev/null
        ((COMP_CWORD <= 3)) && _zrv_archives "$cur"
        return
    fi

    # The words before this one that are not switches: a one-letter command first, then the
    # archive, then the home directory and the patterns.
    local i first=1 names=0
    case ${COMP_WORDS[1]} in
        [aufmdextplvsAUFMDEXTPLVS]) first=2 ;;
    esac
    for ((i = first; i < COMP_CWORD; i++)); do
        [[ ${COMP_WORDS[i]} == -* ]] || ((names++))
    done

    compopt -o filenames 2>/dev/null
    if ((COMP_CWORD == 1)); then
        COMPREPLY=($(compgen -W 'a u f m d e x t p l v s' -- "$cur"))
        _zrv_archives "$cur"
    elif ((names == 0)); then
        _zrv_archives "$cur"
    else
        local IFS=$'\n'
        COMPREPLY=($(compgen -f -- "$cur"))
    fi
}

complete -F _zrv zrv
