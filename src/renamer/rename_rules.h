#pragma once
// The four renaming rules. A name is worked on as GB18030 (GBK) bytes: positions count bytes, a double-byte
// character takes two positions, a four-byte one four, and no rule ever splits a character. Names come in
// and go out in their on-disk form (UTF-8, or raw GBK bytes when the name is not valid UTF-8); whatever a
// rule leaves alone stays byte for byte.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tavrin::renamer {

enum class Rule { General, Replace, Insert, Case };

// Which part of the name a rule works on.
enum class Scope { Name, Extension, Both };

// Texts are kept as typed: numbers are read from them when the rule runs, and an empty digit-count box
// means something of its own.
struct GeneralSettings {
    Scope scope = Scope::Name;
    std::string start = "0";
    std::string increment = "1";
    std::string namePrefix, mainName, nameDigits = "1", nameSuffix;
    std::string extPrefix, newExt, extDigits, extSuffix;
};

struct ReplaceSettings {
    std::string find, replacement;  // an empty replacement deletes
    bool caseSensitive = false;
    Scope scope = Scope::Name;
};

struct InsertSettings {
    std::string nameText, extText;
    bool nameAtEnd = false;  // else at position namePosition
    std::string namePosition = "1";
    bool extAtEnd = false;
    std::string extPosition = "1";
};

enum class LetterCase { FirstLower, FirstUpper, AllLower, AllUpper };

struct CaseSettings {
    LetterCase name = LetterCase::AllUpper;
    LetterCase ext = LetterCase::AllUpper;
};

struct RuleSettings {
    Rule rule = Rule::General;
    GeneralSettings general;
    ReplaceSettings replace;
    InsertSettings insert;
    CaseSettings letterCase;
};

// A name split at its last "." byte; the extension keeps its dot.
struct NameParts {
    std::string name, ext;
};
NameParts splitName(std::string_view name);

// The settings turned into GB bytes and numbers once, for many rows.
class PreparedRule {
public:
    explicit PreparedRule(const RuleSettings& settings);

    // New name of the row with 0-based index `row` (the counters count from it), in on-disk form.
    std::string newName(std::string_view oldName, std::size_t row) const;
    // The same on GB bytes.
    std::string newGbName(std::string_view gbName, std::size_t row) const;

private:
    struct Counter {
        std::string prefix, main, suffix;
        long long digits = 0;
    };
    std::string counted(const std::string& part, const Counter& c, std::size_t row) const;
    void applyGeneral(NameParts& p, std::size_t row) const;
    void applyReplace(NameParts& p) const;
    void applyInsert(NameParts& p) const;
    void applyCase(NameParts& p) const;

    Rule m_rule;
    Scope m_scope = Scope::Name;
    long long m_start = 0, m_increment = 0;
    Counter m_name, m_ext;
    bool m_extBoxesEmpty = false, m_extCounted = false;
    std::string m_find, m_replacement;
    bool m_caseSensitive = false;
    std::string m_nameInsert, m_extInsert;
    bool m_nameAtEnd = false, m_extAtEnd = false;
    long long m_namePos = 0, m_extPos = 0;
    LetterCase m_nameCase = LetterCase::AllUpper, m_extCase = LetterCase::AllUpper;
};

// New names of the first `count` entries of `oldNames` (fewer when the list is shorter).
std::vector<std::string> computeNewNames(const RuleSettings& settings,
                                         const std::vector<std::string>& oldNames, std::size_t count);

}  // namespace tavrin::renamer
