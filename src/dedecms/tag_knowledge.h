#pragma once
// What DedeCMS's tag handlers do with a tag: which names it knows, which attributes each handler reads,
// which handlers fill only [field:...] loops.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tavrin::dedecms {

struct TagInfo {
    std::string handler;                  // the handler's name (aliases resolved)
    std::vector<std::string_view> attrs;  // attribute names it reads; empty and !hasAttrList: not known
    bool hasAttrList = false;
    bool verified = false;     // the list was checked by reading the handler; otherwise it may miss a name
    bool fieldLoop = false;    // fills its inner text only through [field:...] tags
    bool ownTemplate = false;  // its inner text is a {dede:...} template of its own
};

// nullptr when no handler, engine tag or page class knows `name` (lower-case).
const TagInfo* tagInfo(std::string_view name);

// Read by the engine for every tag.
bool isCommonAttr(std::string_view attr);

// Accepted but overwritten before use.
bool isDeadAttr(std::string_view handler, std::string_view attr);

// Edit distance, for hints such as "titlelen" for "tittlelen".
std::size_t editDistance(std::string_view a, std::string_view b);

namespace data {
struct HandlerRow {
    const char* name;
    const char* attrs;  // space-separated
    bool verified;
};
struct AliasRow {
    const char* alias;
    const char* handler;
};
struct DeadRow {
    const char* handler;
    const char* attr;
};
extern const HandlerRow kHandlers[];
extern const std::size_t kHandlerCount;
extern const AliasRow kAliases[];
extern const std::size_t kAliasCount;
extern const char* const kPageTags[];
extern const std::size_t kPageTagCount;
extern const DeadRow kDead[];
extern const std::size_t kDeadCount;
}  // namespace data

}  // namespace tavrin::dedecms
