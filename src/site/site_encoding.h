#pragma once
// The encodings a DedeCMS site is moved from (GBK, BIG5) and the small pieces of decoding the site converter
// needs beyond whole texts: one character's length, MySQL's latin1, and the byte lengths of characters.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "text/codec.h"

namespace tavrin::site {

enum class SiteEncoding { Gbk, Big5 };

// "GBK" or "BIG5", for messages.
const char* encodingName(SiteEncoding encoding);

// Byte length of the character of `encoding` that starts at `pos`: 1 for ASCII and for any byte that starts
// no complete double-byte (or, in GBK, four-byte) character, so a broken sequence is never swallowed.
std::size_t siteCharLength(SiteEncoding encoding, std::string_view bytes, std::size_t pos);

// Decodes to UTF-8, stopping at the first byte that is not valid (ConvertResult::badOffset). GBK is read
// as GB18030, its superset. BIG5 is read as code page 950 straight to Unicode, with no stop in GB.
text::ConvertResult decodeSite(SiteEncoding encoding, std::string_view bytes);

// The bytes MySQL's latin1 (code page 1252, the five undefined bytes taken as the C1 controls) gives for
// the characters of `utf8`; nullopt when a character has no latin1 byte.
std::optional<std::string> latin1Bytes(std::string_view utf8);

// The code point of the UTF-8 character at `pos` and its length; a broken sequence counts as one byte
// (code point U+FFFD).
char32_t utf8CharAt(std::string_view utf8, std::size_t pos, std::size_t& length);
void appendUtf8(std::string& out, char32_t cp);

// How many bytes the character `cp` takes in `encoding` (ASCII 1, else 2, four-byte GB18030 codes 4).
std::size_t siteByteLength(SiteEncoding encoding, char32_t cp);

}  // namespace tavrin::site
