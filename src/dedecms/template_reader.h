#pragma once
// Finds the tags of a DedeCMS template the way DedeCMS's own parser does, byte for byte: the same end
// search, the same attribute area rules and limits, the same place where it gives up. Works on the bytes as
// stored (GBK and UTF-8 sites parse their own bytes), so offsets are byte offsets into the input.

#include <cstddef>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace tavrin::dedecms {

// A tag syntax: the top level uses {dede:...}, loop tags read their inner text as [field:...].
struct Syntax {
    std::string_view space;
    char open;
    char close;
};
inline constexpr Syntax kDedeSyntax{"dede", '{', '}'};
inline constexpr Syntax kFieldSyntax{"field", '[', ']'};

// Bytes DedeCMS reads after the opening word to find the name used for the closing tag.
inline constexpr std::size_t kNameSearchBytes = 64;
// Longest attribute area (after white space is collapsed) that DedeCMS still reads.
inline constexpr std::size_t kAttributeAreaLimit = 1024;

// Names and values are views into the text read or into the ReadResult's own store (a name lower-cased, an
// area whose white space was collapsed): both must outlive them.
struct Attribute {
    std::string_view name;      // as the tag holds it: lower-cased and trimmed when followed by '='
    std::string_view value;     // trimmed
    std::size_t namePos = 0;    // byte offset of the name's first character
    std::size_t valuePos = 0;   // byte offset of the value's first character (after the quote)
    char quote = 0;             // '"', '\'', ' ' for a bare value, 0 when no '=' followed the name
    bool unterminated = false;  // a quoted value that ran to the end of the area
};

enum class TagEnd { SelfClose, CloseTag };

struct Tag {
    std::string_view name;  // registered name (the tagname attribute); empty when the tag was not registered
    std::string_view searchName;  // the name as written after the opening word, used to find the closing tag
    std::size_t start = 0, end = 0;
    std::size_t attrBegin = 0, attrEnd = 0;    // raw attribute area
    std::size_t innerBegin = 0, innerEnd = 0;  // inner text
    TagEnd endedBy = TagEnd::SelfClose;
    std::size_t endMark = 0;         // offset of the "/}" or the closing tag that ended it
    bool laterTagBeforeEnd = false;  // another opening tag lies between this one and its end
    std::size_t selfCloseMark = std::string_view::npos;  // first "/}" after the opening word, if any
    bool areaCutByClose = false;       // the attribute area ended at an unescaped closing brace
    std::size_t areaBytes = 0;         // attribute area length after collapsing white space
    std::span<const Attribute> attrs;  // in DedeCMS's order, its "tagname" entry first

    bool registered() const { return !name.empty(); }
    const Attribute* attr(std::string_view key) const;
};

enum class Stop { None, NoEnd, EmptyName };

// What readTags found. Its tags point into the text read and into the result's own store, so the result
// can be moved but not copied, and the text must outlive it.
struct ReadResult {
    std::vector<Tag> tags;     // registered, in order
    std::vector<Tag> skipped;  // found but left as literal text (area empty or over the limit, empty name)
    Stop stop = Stop::None;
    std::size_t stopPos = 0;              // offset of the opening word where reading stopped
    std::string_view stopName;            // name as written at that point
    std::vector<std::size_t> closeMarks;  // offset of every closing word ("{/dede:"), in order

    ReadResult() = default;
    ReadResult(ReadResult&&) = default;
    ReadResult& operator=(ReadResult&&) = default;
    ReadResult(const ReadResult&) = delete;
    ReadResult& operator=(const ReadResult&) = delete;

    // The store behind the tags' views: every tag's attributes, and the text that is not the input's own.
    std::vector<Attribute> attrStore;
    std::vector<std::unique_ptr<char[]>> textStore;
};

ReadResult readTags(std::string_view text, const Syntax& syntax = kDedeSyntax);

// The text between a tag's end of attributes and its end.
inline std::string_view innerText(std::string_view text, const Tag& t) {
    return text.substr(t.innerBegin, t.innerEnd - t.innerBegin);
}

}  // namespace tavrin::dedecms
