#pragma once
// An open document's text (UTF-8, as the editor sends it) and the protocol's positions in it: a line and a
// character counted in UTF-16 code units (the protocol's default), UTF-8 bytes or code points.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrin::lsp {

enum class PositionEncoding { Utf16, Utf8, Utf32 };

struct Position {
    std::size_t line = 0, character = 0;
};

class Document {
public:
    explicit Document(std::string text = {});

    const std::string& text() const { return m_text; }
    std::size_t lineCount() const { return m_starts.size(); }

    // Byte offset of a position. A character past the end of its line means the line's end (the
    // protocol's rule); a line past the last one is no position (nullopt). A position inside a character
    // (half of a surrogate pair) means that character's start.
    std::optional<std::size_t> offsetAt(Position p, PositionEncoding enc) const;
    Position positionAt(std::size_t offset, PositionEncoding enc) const;

    // Replaces bytes [begin, end) (offsets as offsetAt gives them, begin <= end <= size()).
    void replace(std::size_t begin, std::size_t end, std::string_view with);
    void setText(std::string text);

    // Byte offset just past the character that starts at `offset`.
    std::size_t nextChar(std::size_t offset) const;

private:
    void index();
    std::size_t lineEnd(std::size_t line) const;  // before its "\r\n" or "\n"

    std::string m_text;
    std::vector<std::size_t> m_starts;
};

// Length of the UTF-8 sequence a lead byte starts (1 for a stray byte).
std::size_t utf8SequenceLength(unsigned char lead);

}  // namespace tavrin::lsp
