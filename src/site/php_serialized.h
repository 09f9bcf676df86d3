#pragma once
// PHP's serialize() format, read from UTF-8 text whose string lengths were counted in another encoding's
// bytes, and written again with the UTF-8 byte lengths PHP expects after the move.

#include <optional>
#include <string>
#include <string_view>

#include "site/site_encoding.h"

namespace tavrin::site {

// Re-counts every `s:N:"...";` (and an object's class name) of the serialized value `utf8`, whose N counted
// the bytes of `countedIn` (nullopt: UTF-8 bytes, which checks the value as it stands). nullopt when the
// text is not one whole serialized value under that counting.
std::optional<std::string> reserializeUtf8(std::string_view utf8, std::optional<SiteEncoding> countedIn);

// Whether `utf8` is one whole serialized value with UTF-8 lengths.
inline bool isSerializedUtf8(std::string_view utf8) {
    return reserializeUtf8(utf8, std::nullopt).has_value();
}

}  // namespace tavrin::site
