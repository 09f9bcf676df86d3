# bash completion for tavrin-cli

_tavrin_cli() {
    local cur prev verb
    _init_completion 2>/dev/null || {
        cur=${COMP_WORDS[COMP_CWORD]}
        prev=${COMP_WORDS[COMP_CWORD-1]}
    }
    verb=${COMP_WORDS[1]}
    if [[ $COMP_CWORD -eq 1 ]]; then
        COMPREPLY=($(compgen -W "build emit list tags convert transcode site password rename lookup config lint lsp release --help --version" -- "$cur"))
        return
    fi
    local IFS=$'\n'
    case $verb in
        build)
            if [[ $COMP_CWORD -eq 2 ]]; then
                COMPREPLY=($(compgen -W $'首页标签\n系统标签\n列表标签\n内容标签\n其他标签' -- "$cur"))
            else
                COMPREPLY=($(compgen -W "$(tavrin-cli list 2>/dev/null | cut -f2)" -- "$cur"))
            fi ;;
        emit)
            [[ $COMP_CWORD -eq 2 ]] &&
                COMPREPLY=($(compgen -W "$(tavrin-cli list 2>/dev/null | cut -f2 | grep -v =)" -- "$cur")) ;;
        tags)
            [[ $COMP_CWORD -eq 2 ]] && COMPREPLY=($(compgen -W $'list\nshow\nadd\nset\ndelete' -- "$cur")) ;;
        convert)
            if [[ $COMP_CWORD -eq 2 ]]; then
                COMPREPLY=($(compgen -W $'s2t\nt2s\n--phrases' -- "$cur"))
            else
                COMPREPLY=($(compgen -f -- "$cur"))
            fi ;;
        transcode)
            if [[ $COMP_CWORD -eq 2 ]]; then
                COMPREPLY=($(compgen -W $'gbk2utf8\nutf82gbk' -- "$cur"))
            else
                COMPREPLY=($(compgen -f -- "$cur"))
            fi ;;
        site)
            if [[ $COMP_CWORD -eq 2 ]]; then
                COMPREPLY=($(compgen -W $'convert\nverify' -- "$cur"))
            elif [[ $COMP_CWORD -eq 3 && ${COMP_WORDS[2]} == convert ]]; then
                COMPREPLY=($(compgen -W $'gbk2utf8\nbig52utf8' -- "$cur"))
            elif [[ $cur == -* ]]; then
                COMPREPLY=($(compgen -W $'--dump\n--plain-lengths' -- "$cur"))
            else
                COMPREPLY=($(compgen -f -- "$cur"))
            fi ;;
        password)
            COMPREPLY=($(compgen -W $'-s\n-l\n-n' -- "$cur")) ;;
        lookup)
            [[ $COMP_CWORD -eq 2 ]] && COMPREPLY=($(compgen -W $'ip\nweight\nscan' -- "$cur")) ;;
        config)
            if [[ $COMP_CWORD -eq 2 ]]; then
                COMPREPLY=($(compgen -W $'get\nset' -- "$cur"))
            elif [[ $COMP_CWORD -eq 3 ]]; then
                COMPREPLY=($(compgen -W "$(tavrin-cli config keys 2>/dev/null)" -- "$cur"))
            fi ;;
        release)
            if [[ $COMP_CWORD -eq 2 ]]; then
                COMPREPLY=($(compgen -W $'keygen\nsign\nreply\ndecode' -- "$cur"))
            else
                COMPREPLY=($(compgen -f -- "$cur"))
            fi ;;
        rename)
            if [[ $cur == -* ]]; then
                COMPREPLY=($(compgen -W $'--dry-run\n--general\n--replace\n--insert\n--case\n--scope\n--start\n--increment\n--prefix\n--name\n--digits\n--suffix\n--ext-prefix\n--ext\n--ext-digits\n--ext-suffix\n--find\n--with\n--case-sensitive\n--name-text\n--name-pos\n--name-end\n--ext-text\n--ext-pos\n--ext-end\n--same\n--name-case\n--ext-case\n--allow-swaps\n--recover\n--undo' -- "$cur"))
            else
                COMPREPLY=($(compgen -f -- "$cur"))
            fi ;;
        *)
            COMPREPLY=($(compgen -f -- "$cur")) ;;
    esac
}
complete -F _tavrin_cli tavrin-cli
