#pragma once
// What DedeCMS's tag handlers do with a tag: which names it knows, which attributes each handler reads,
// which handlers fill only [field:...] loops, which DedeCMS builds have them, and which functions a
// page may call.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "settings/setting.h"

namespace tavrin::dedecms {

// The DedeCMS builds a template can be checked for. An SP1 site checks as 5.7.
enum class DedeVersion {
    V57,     // 5.7, the build of 2011-10-15
    V57Sp2,  // 5.7 SP2, the build of 2018-01-09
    V578x,   // V5.7.80 and later
};
inline constexpr DedeVersion kDefaultDedeVersion = DedeVersion::V578x;
inline constexpr DedeVersion kDedeVersions[] = {DedeVersion::V57, DedeVersion::V57Sp2, DedeVersion::V578x};

// "5.7", "5.7sp2", "5.7.8x" (any letter case); nullopt for anything else.
std::optional<DedeVersion> parseDedeVersion(std::string_view text);
// The name parseDedeVersion reads: "5.7", "5.7sp2", "5.7.8x".
std::string_view dedeVersionId(DedeVersion v);
// The settings' rule for a version: one parseDedeVersion reads.
std::string dedeVersionRule(std::string_view value);

// The build the template check page and tavrin-cli lint/lsp check for when nothing else names one.
inline constexpr settings::Setting kDedeVersionSetting{.name = "templatecheck.dedecms",
                                                       .file = settings::File::Main,
                                                       .section = "模板检查",
                                                       .key = "DedeCMS版本",
                                                       .defaultValue = "5.7.8x",
                                                       .kind = settings::Kind::Text,
                                                       .label = "模板检查的DedeCMS版本",
                                                       .rule = dedeVersionRule};
// As messages name it: "DedeCMS 5.7（20111015）", "DedeCMS 5.7 SP2", "V5.7.8x".
std::string_view dedeVersionLabel(DedeVersion v);

// A set of builds, one bit per DedeVersion.
using VersionSet = unsigned;
inline constexpr VersionSet versionBit(DedeVersion v) {
    return 1u << static_cast<unsigned>(v);
}
inline constexpr VersionSet kAllVersions = 7;
// "从 V5.7.8x 起才有" / "只在 DedeCMS 5.7 SP2 中有": where a name that `set` holds exists.
std::string versionsPhrase(VersionSet set);

struct TagInfo {
    std::string handler;                  // the handler's name (aliases resolved)
    std::vector<std::string_view> attrs;  // attribute names it reads; empty and !hasAttrList: not known
    bool hasAttrList = false;
    bool verified = false;        // the list was checked by reading the handler; otherwise it may miss a name
    bool readsInnerText = false;  // its handler reads the text between its opening and closing tags
    bool fieldLoop = false;       // fills its inner text only through [field:...] tags
    bool ownTemplate = false;     // its inner text is a {dede:...} template of its own
    bool pageTag = false;         // filled by a page class (list, content, search pages), not a handler
    VersionSet versions = kAllVersions;                                 // the builds that have the tag
    std::vector<std::pair<std::string_view, VersionSet>> attrVersions;  // attributes only some builds read

    // The builds that read `attr` (all of them unless it is listed in attrVersions).
    VersionSet attrVersionSet(std::string_view attr) const;
};

// nullptr when no handler, engine tag or page class knows `name` (lower-case).
const TagInfo* tagInfo(std::string_view name);

// Every tag name tagInfo knows, aliases included, in order.
std::vector<std::string_view> knownTagNames();

// The alias's handler, or an empty view when `name` is no alias.
std::string_view aliasOf(std::string_view name);

// Read by the engine for every tag.
bool isCommonAttr(std::string_view attr);

// Accepted but overwritten before use.
bool isDeadAttr(std::string_view handler, std::string_view attr);

// Edit distance, for hints such as "titlelen" for "tittlelen".
std::size_t editDistance(std::string_view a, std::string_view b);

// A function a template's function='...' may call: DedeCMS's own, or PHP 8.2's.
struct FunctionInfo {
    std::string_view name;        // as defined
    std::string_view extension;   // PHP's extension ("" for DedeCMS's)
    std::string_view package;     // the Debian package that brings it ("" for DedeCMS's)
    std::string_view deprecated;  // the PHP version that deprecated it, or ""
    bool dedecms = false;
    // The package a host may lack (php-mbstring, php-gd, php-curl, php-xml), or "".
    std::string_view optionalPackage() const;
};
// Case-insensitive, as PHP looks functions up; nullptr when neither PHP nor DedeCMS defines it.
const FunctionInfo* findFunction(std::string_view name);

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
struct PageTagRow {
    const char* name;
    const char* attrs;  // what the page classes read of it, space-separated; "" when not known
};
struct DeadRow {
    const char* handler;
    const char* attr;
};
struct VersionRow {
    const char* tag;
    const char* attr;  // "" for the tag itself
    VersionSet versions;
};
struct FunctionRow {
    const char* key;  // lower-case name
    const char* name;
    const char* extension;
    const char* package;
    const char* deprecated;
    bool dedecms;
};
extern const HandlerRow kHandlers[];
extern const std::size_t kHandlerCount;
extern const AliasRow kAliases[];
extern const std::size_t kAliasCount;
extern const PageTagRow kPageTags[];
extern const std::size_t kPageTagCount;
extern const DeadRow kDead[];
extern const std::size_t kDeadCount;
extern const char* const kReadsInnerText[];
extern const std::size_t kReadsInnerTextCount;
extern const VersionRow kVersioned[];
extern const std::size_t kVersionedCount;
extern const FunctionRow kFunctions[];
extern const std::size_t kFunctionCount;
}  // namespace data

}  // namespace tavrin::dedecms
