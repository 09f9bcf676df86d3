#pragma once
// Word-aware Simplified/Traditional conversion: at each place the longest word of the direction's word table
// is taken whole, from the left; where no word starts, the character table converts one character.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "settings/setting.h"
#include "texttools/st_tables.h"

namespace tavrin::texttools {

enum class ConversionMode { Characters, Words };

// Whether the transcoding page converts word by word; kept across starts.
inline constexpr settings::Setting kWordsSetting{.name = "convert.phrases",
                                                 .file = settings::File::Main,
                                                 .section = "文本转换",
                                                 .key = "按词语转换",
                                                 .defaultValue = "0",
                                                 .kind = settings::Kind::YesNo,
                                                 .label = "按词语转换"};

// Converts UTF-8 text word by word, then character by character; the number of characters never changes.
// nullopt when the input is not valid UTF-8 (badOffset, when given, receives the offset of the first bad
// byte). With `consumed` given, more text follows the input: the conversion stops where a word could run past
// the end, sets *consumed to the bytes it converted, and the rest is to be passed again with what follows.
std::optional<std::string> convertWords(std::string_view utf8, ScriptDirection direction,
                                        std::size_t* badOffset = nullptr, std::size_t* consumed = nullptr);

// convertText or convertWords.
std::optional<std::string> convertText(std::string_view utf8, ScriptDirection direction, ConversionMode mode,
                                       std::size_t* badOffset = nullptr);

namespace detail {
// Offsets of a word and its converted word, both NUL-terminated, into the direction's text.
struct PhrasePair {
    std::uint32_t from;
    std::uint32_t to;
};
extern const char kSimplifiedToTraditionalPhrasesText[];
extern const PhrasePair kSimplifiedToTraditionalPhrases[];
extern const std::size_t kSimplifiedToTraditionalPhrasesCount;
extern const char kTraditionalToSimplifiedPhrasesText[];
extern const PhrasePair kTraditionalToSimplifiedPhrases[];
extern const std::size_t kTraditionalToSimplifiedPhrasesCount;

struct PhraseTable {
    const char* text;
    const PhrasePair* pairs;  // in strict order of `from` (byte order, which is code point order)
    std::size_t count;
};
PhraseTable phraseTable(ScriptDirection direction);
}  // namespace detail

}  // namespace tavrin::texttools
