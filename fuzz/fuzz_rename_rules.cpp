// Rename rules with any settings a user can type, on any file name.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "renamer/rename_rules.h"

using namespace tavrin::renamer;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tavrin::fuzz::Input in(data, size);
    RuleSettings s;
    // One byte sets everything chosen. The rule is choice % 4 and the scope is (choice / 4) % 3.
    // For the case settings, 39 gives rule value 3, name case 9 % 4 = 1 and ext case 2 % 4 = 2.
    const unsigned choice = in.byte();
    s.rule = static_cast<Rule>(choice % 4);
    const auto scope = static_cast<Scope>((choice / 4) % 3);
    // Each call takes the next NUL-ended piece, so every field, numeric ones included, gets
    // arbitrary text. Once the input runs out, fields get empty strings.
    auto text = [&in] { return std::string(in.piece()); };
    switch (s.rule) {
        case Rule::General:
            s.general.scope = scope;
            s.general.start = text();
            s.general.increment = text();
            s.general.namePrefix = text();
            s.general.mainName = text();
            s.general.nameDigits = text();
            s.general.nameSuffix = text();
            s.general.extPrefix = text();
            s.general.newExt = text();
            s.general.extDigits = text();
            s.general.extSuffix = text();
            break;
        case Rule::Replace:
            s.replace.scope = scope;
            s.replace.find = text();
            s.replace.replacement = text();
            // Bit 4, and for insert also bit 5, set the booleans.
            s.replace.caseSensitive = choice & 16;
            break;
        case Rule::Insert:
            s.insert.nameText = text();
            s.insert.extText = text();
            s.insert.nameAtEnd = choice & 16;
            s.insert.namePosition = text();
            s.insert.extAtEnd = choice & 32;
            s.insert.extPosition = text();
            break;
        case Rule::Case:
            s.letterCase.name = static_cast<LetterCase>((choice / 4) % 4);
            s.letterCase.ext = static_cast<LetterCase>((choice / 16) % 4);
            break;
    }
    std::vector<std::string> names;
    while (!in.empty() && names.size() < 4) names.emplace_back(in.piece());
    // With no names left, one fixed name is added so that computeNewNames always gets a non-empty
    // list.
    if (names.empty()) names.emplace_back("a.txt");
    const auto renamed = computeNewNames(s, names, names.size());
    // There must be one result for each name given.
    FUZZ_CHECK(renamed.size() == names.size());
    // The case rule changes letters only, so a name keeps its length.
    if (s.rule == Rule::Case)
        for (std::size_t i = 0; i < names.size(); ++i) FUZZ_CHECK(renamed[i].size() == names[i].size());
    return 0;
}
