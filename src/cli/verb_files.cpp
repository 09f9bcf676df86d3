/*
 * Turns the rows of verbTable into a bash completion script, a zsh completion script and the man
 * page's synopsis. In both shells each verb becomes one case branch whose chain is tried in order:
 * options when the word starts with "-", then the first argument from words or first, then follow
 * choices, then rest. The escaping helpers quote words for each shell and for troff, so any text
 * in a row stays literal.
 */
#include "cli/verb_files.h"

#include "cli/verb.h"

namespace tavrin::cli {
namespace {

// Words as one bash $'...' string, one a line (compgen -W with IFS set to a line feed).
std::string bashWords(auto&& words) {
    // Backslash-escapes quotes and backslashes inside $'...' and joins words with \n. {"a'b", "c"}
    // becomes $'a\'b\nc'.
    std::string text = "$'";
    bool first = true;
    for (const auto& w : words) {
        if (!first) text += "\\n";
        first = false;
        for (const char c : std::string_view(w)) {
            if (c == '\'' || c == '\\') text += '\\';
            text += c;
        }
    }
    return text + "'";
}

// Words as zsh arguments of compadd, each in single quotes.
std::string zshWords(auto&& words) {
    // Each word gets a leading space, so callers append the result straight after "compadd --".
    // "it's" becomes 'it'\''s'.
    std::string text;
    for (const auto& w : words) {
        text += " '";
        for (const char c : std::string_view(w)) text += c == '\'' ? std::string("'\\''") : std::string(1, c);
        text += "'";
    }
    return text;
}

std::vector<std::string_view> optionNames(const VerbSpec& v) {
    std::vector<std::string_view> names;
    for (const OptionSpec& o : v.options) names.push_back(o.name);
    return names;
}

// Controls drops lines containing "=", which the list output uses for list items; Steps keeps
// them. The return after the switch covers values outside the enum.
std::string bashOffer(Offer offer) {
    switch (offer) {
        case Offer::Nothing:
            return "COMPREPLY=()";
        case Offer::Files:
            return "COMPREPLY=($(compgen -f -- \"$cur\"))";
        case Offer::Controls:
            return "COMPREPLY=($(compgen -W \"$(tavrin-cli list 2>/dev/null | cut -f2 | grep -v =)\" -- "
                   "\"$cur\"))";
        case Offer::Steps:
            return "COMPREPLY=($(compgen -W \"$(tavrin-cli list 2>/dev/null | cut -f2)\" -- \"$cur\"))";
        case Offer::SettingKeys:
            return "COMPREPLY=($(compgen -W \"$(tavrin-cli config keys 2>/dev/null)\" -- \"$cur\"))";
    }
    return {};
}

std::string zshOffer(Offer offer) {
    switch (offer) {
        case Offer::Nothing:
            // ":" does nothing, so zsh offers no candidates.
            return ":";
        case Offer::Files:
            return "_files";
        case Offer::Controls:
            // ${(f)...} splits the command's output on newlines, one candidate per line.
            return "compadd -- ${(f)\"$(tavrin-cli list 2>/dev/null | cut -f2 | grep -v =)\"}";
        case Offer::Steps:
            return "compadd -- ${(f)\"$(tavrin-cli list 2>/dev/null | cut -f2)\"}";
        case Offer::SettingKeys:
            return "compadd -- ${(f)\"$(tavrin-cli config keys 2>/dev/null)\"}";
    }
    return {};
}

// A text for troff: backslashes and hyphens escaped, a leading dot or quote kept as text.
std::string troff(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (c == '\\')
            out += "\\e";
        else if (c == '-')
            out += "\\-";
        else
            out += c;
    }
    // The zero-width \& stops a leading "." or "'" from being read as a troff request. "-h" comes
    // out as "\-h".
    if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
    return out;
}

// Whether one of the verb's ways to be called already names the option.
bool inForms(const VerbSpec& v, std::string_view option) {
    // Counts a match only as a whole word, bounded by the form's start or end, a space or a
    // bracket. "--dump" in "[--dump 文件 ...]" matches, but it would not inside "--dumpx".
    for (const std::string_view form : v.forms) {
        for (std::size_t at = form.find(option); at != std::string_view::npos;
             at = form.find(option, at + 1)) {
            const std::size_t end = at + option.size();
            const bool startsWord = at == 0 || form[at - 1] == ' ' || form[at - 1] == '[';
            const bool endsWord = end == form.size() || form[end] == ' ' || form[end] == ']';
            if (startsWord && endsWord) return true;
        }
    }
    return false;
}

}  // namespace

std::string bashCompletion() {
    std::vector<std::string_view> verbs;
    for (const VerbSpec* v : verbTable()) verbs.push_back(v->name);
    // The top-level options sit with the verbs, since they are also the first word.
    verbs.push_back("--help");
    verbs.push_back("--version");
    std::string s =
        "# bash completion for tavrin-cli (made from its verb table when it was built)\n"
        "\n"
        "_tavrin_cli() {\n"
        "    local cur prev verb\n"
        "    _init_completion 2>/dev/null || {\n"
        "        cur=${COMP_WORDS[COMP_CWORD]}\n"
        "        prev=${COMP_WORDS[COMP_CWORD-1]}\n"
        "    }\n"
        "    verb=${COMP_WORDS[1]}\n"
        "    local IFS=$'\\n'\n"
        "    if [[ $COMP_CWORD -eq 1 ]]; then\n"
        "        COMPREPLY=($(compgen -W " +
        bashWords(verbs) +
        " -- \"$cur\"))\n"
        "        return\n"
        "    fi\n"
        "    case $verb in\n";
    for (const VerbSpec* v : verbTable()) {
        s += "        " + std::string(v->name) + ")\n";
        // "if false; then :" lets every real branch start with elif, whichever branches a verb
        // emits.
        s += "            if false; then :\n";
        if (!v->options.empty())
            s += "            elif [[ $cur == -* ]]; then COMPREPLY=($(compgen -W " +
                 bashWords(optionNames(*v)) + " -- \"$cur\"))\n";
        s += "            elif [[ $COMP_CWORD -eq 2 ]]; then ";
        s += v->words.empty() ? bashOffer(v->first)
                              : "COMPREPLY=($(compgen -W " + bashWords(v->words) + " -- \"$cur\"))";
        s += "\n";
        // COMP_WORDS[2] is the verb's first argument, so "site convert <TAB>" offers the
        // encodings.
        for (const FollowSpec& f : v->follow)
            s += "            elif [[ $COMP_CWORD -eq 3 && ${COMP_WORDS[2]} == " + std::string(f.after) +
                 " ]]; then COMPREPLY=($(compgen -W " + bashWords(f.words) + " -- \"$cur\"))\n";
        s += "            else " + bashOffer(v->rest) + "\n";
        s += "            fi ;;\n";
    }
    // An unknown verb falls back to file names.
    s += "        *)\n"
         "            COMPREPLY=($(compgen -f -- \"$cur\")) ;;\n"
         "    esac\n"
         "}\n"
         "complete -F _tavrin_cli tavrin-cli\n";
    return s;
}

std::string zshCompletion() {
    std::string s =
        "#compdef tavrin-cli\n"
        "# zsh completion for tavrin-cli (made from its verb table when it was built)\n"
        "\n"
        "_tavrin_cli() {\n"
        "    local -a verbs\n"
        "    verbs=(\n";
    for (const VerbSpec* v : verbTable()) {
        std::string entry = std::string(v->name) + ":";
        // _describe splits each entry at the first colon, so colons in the summary are escaped.
        for (const char c : v->summary) entry += c == ':' ? std::string("\\:") : std::string(1, c);
        s += "       " + zshWords(std::vector<std::string>{entry}) + "\n";
    }
    s += "    )\n"
         "    if (( CURRENT == 2 )); then\n"
         "        _describe -t verbs 'tavrin-cli verb' verbs\n"
         "        _arguments '--help[显示帮助]' '--version[显示版本]'\n"
         "        return\n"
         "    fi\n"
         "    case ${words[2]} in\n";
    for (const VerbSpec* v : verbTable()) {
        s += "        " + std::string(v->name) + ")\n";
        s += "            if false; then :\n";
        if (!v->options.empty())
            s += "            elif [[ $PREFIX == -* ]]; then compadd --" + zshWords(optionNames(*v)) + "\n";
        s += "            elif (( CURRENT == 3 )); then ";
        s += v->words.empty() ? zshOffer(v->first) : "compadd --" + zshWords(v->words);
        s += "\n";
        for (const FollowSpec& f : v->follow)
            s += "            elif (( CURRENT == 4 )) && [[ ${words[3]} == " + std::string(f.after) +
                 " ]]; then compadd --" + zshWords(f.words) + "\n";
        s += "            else " + zshOffer(v->rest) + "\n";
        s += "            fi ;;\n";
    }
    s += "        *) _files ;;\n"
         "    esac\n"
         "}\n"
         "\n"
         "_tavrin_cli \"$@\"\n";
    return s;
}

std::string manSynopsis() {
    std::string s = ".nh\n";  // an option is never split over two lines
    for (const VerbSpec* v : verbTable()) {
        for (const std::string_view form : v->forms) {
            s += ".B tavrin\\-cli " + troff(v->name) + "\n";
            if (!form.empty()) s += troff(form) + "\n";
            s += ".br\n";
        }
        std::string line;
        for (const OptionSpec& o : v->options) {
            // Skips options a form already shows, such as site's --dump and --plain-lengths, so
            // they are not listed twice.
            if (inForms(*v, o.name)) continue;
            if (!line.empty()) line += " ";
            line += "[" + std::string(o.name) + (o.value.empty() ? "" : " " + std::string(o.value)) + "]";
        }
        if (!line.empty()) s += ".RS\n" + troff(line) + "\n.RE\n.br\n";
    }
    return s + ".hy\n";
}

}  // namespace tavrin::cli
