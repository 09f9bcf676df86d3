#pragma once
// What the editor shows about DedeCMS's tags: descriptions in Chinese, where a tag works, attribute
// meanings and defaults, the fixed values an attribute accepts, the [field:...] names a loop fills, the
// {dede:global.NAME/} names and the functions a function= value may call.

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tavrin::lsp {

struct AttrDoc {
    std::string_view name;
    std::string_view defaultValue;  // empty: none
    std::string_view meaning;       // Chinese
};

struct TagDoc {
    std::string_view name;
    std::string_view summary;  // Chinese, one or two sentences
    std::string_view where;    // pages where it works, Chinese
    std::span<const AttrDoc> attrs;
};

// nullptr when the tag has no description of its own (aliases resolve to their handler's).
const TagDoc* tagDoc(std::string_view name);

// An attribute's description for a tag: the tag's own, else the shared one; nullptr when none.
const AttrDoc* attrDoc(std::string_view tag, std::string_view attr);

struct ValueChoice {
    std::string_view value;
    std::string_view meaning;
};
// The fixed values `attr` of `tag` accepts; empty when it takes free text.
std::span<const ValueChoice> attrValues(std::string_view tag, std::string_view attr);

struct FieldName {
    std::string_view name;
    std::string_view meaning;
};
// The [field:NAME/] names the loop of `tag` fills; empty when the names come from a query (sql, loop).
std::span<const FieldName> loopFields(std::string_view tag);
// {dede:field.NAME/} on list and content pages.
std::span<const FieldName> pageFields();
// {dede:global.NAME/}: DedeCMS's system settings that a page may show (never passwords or keys).
std::span<const FieldName> globalNames();

// Functions a function= value may call: DedeCMS's own, then the PHP functions templates use most.
std::span<const FieldName> templateFunctions();

}  // namespace tavrin::lsp
