#pragma once
// A template file's bytes with the encoding they are read in, and the translation of byte offsets into
// the line and column (in characters, 1-based) an editor shows.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrin::dedecms {

enum class Encoding { Utf8, Gb18030 };

// Valid UTF-8 (with or without a byte order mark) is UTF-8; anything else is GBK/GB18030.
Encoding detectEncoding(std::string_view bytes);

// "auto" -> nullopt (detect); "gbk"/"gb18030" and "utf-8"/"utf8" name an encoding; anything else is false.
bool parseEncodingName(std::string_view name, std::optional<Encoding>& out);

// Template bytes shown as UTF-8: GB18030 is converted (undecodable bytes become U+FFFD).
std::string toUtf8(std::string_view bytes, Encoding enc);

struct Place {
    std::size_t line = 1, column = 1;
};

class LineIndex {
public:
    LineIndex(std::string_view bytes, Encoding enc);
    Place place(std::size_t offset) const;
    // Byte offsets of the start and end (before CR LF / LF) of 1-based line `line`.
    std::pair<std::size_t, std::size_t> lineSpan(std::size_t line) const;
    std::size_t lineCount() const { return m_starts.size(); }

private:
    std::string_view m_bytes;
    Encoding m_enc;
    std::vector<std::size_t> m_starts;
};

}  // namespace tavrin::dedecms
