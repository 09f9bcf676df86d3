#pragma once
// What changes in the text of a site's files when it moves to UTF-8: charset declarations, the settings
// that name the encoding, page lengths in templates, and serialized values in settings files. All work on
// UTF-8 text already decoded from the site's encoding.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "site/site_encoding.h"

namespace tavrin::site {

struct TextChange {
    std::size_t line = 0;  // 1-based, in the converted text
    std::string before, after;
};

// Charset declarations (meta, header(), XML, CSS, JavaScript's sendlang) and DedeCMS's settings
// (cfg_soft_lang, cfg_db_language, cfg_version) rewritten to the UTF-8 edition's values.
std::string rewriteDeclarations(std::string_view utf8, std::vector<TextChange>& changes);

// Where a declaration of gb2312, gbk, gb18030 or big5 is left: a line number, or nothing.
std::optional<std::size_t> findLegacyDeclaration(std::string_view utf8);

// Where the first of `words` (ASCII, lower case) starts in `text` at or after `from`, ignoring ASCII case;
// npos when none does. One pass over the text: only bytes that start one of the words are looked at closer.
std::size_t findAnyCaseless(std::string_view text, const std::vector<std::string_view>& words,
                            std::size_t from = 0);

// A page length of N bytes on a two-byte site shown with as many Chinese characters on a UTF-8 site.
inline int scaledLength(int n) {
    const int scaled = 3 * (n / 2) - 3;
    return scaled < 1 ? 1 : scaled;
}

// The arclist defaults written out when a tag leaves them unset.
inline constexpr int kArclistTitleLen = 30;
inline constexpr int kArclistInfoLen = 160;

// titlelen/titlelength/infolen/infolength and the length of cn_substr/cn_substrR scaled; arclist tags
// that rely on the defaults get them written out, scaled.
std::string scaleTemplateLengths(std::string_view utf8, std::vector<TextChange>& changes);

// `$safe_faqs = '...'` of data/safe/inc_safe_config.php: the serialized value's lengths recounted from
// `countedIn` bytes to UTF-8 bytes (nullopt: only checked). `ok` is false when a value does not read.
std::string recountSafeFaqs(std::string_view utf8, std::optional<SiteEncoding> countedIn, bool& ok);

}  // namespace tavrin::site
