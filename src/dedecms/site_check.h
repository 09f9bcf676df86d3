#pragma once
// Checking a template as part of a site: the settings file `.tavrin.json` of a template tree, the site's
// root and template style (where {dede:include} looks), rules switched off by settings or by comments in
// the template, and the `missing-include` rule that needs the site's root. `lint` and the language server
// both check through checkInSite, so they report the same findings.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dedecms/source_text.h"
#include "dedecms/template_checker.h"
#include "dedecms/template_reader.h"
#include "text/result.h"

namespace tavrin::dedecms {

inline constexpr const char* kSettingsFileName = ".tavrin.json";

// One source of settings (the command line, a settings file, the editor): what it leaves unset falls
// through to the next source.
struct CheckSettings {
    std::optional<Encoding> encoding;           // unset: detect
    std::optional<std::string> dedecms;         // DedeCMS version name, as `lint --dedecms` takes it
    std::optional<std::filesystem::path> root;  // the site's root (the folder that holds templets/)
    std::optional<std::string> style;           // template style folder under templets/
    std::vector<std::string> disabled;          // rule ids switched off
};

// `higher` wins over `lower` where it sets a value; switched-off rules of both add up.
CheckSettings overlay(const CheckSettings& higher, const CheckSettings& lower);

// Reads settings from JSON text: {"dedecms", "encoding", "root", "style", "disable": [...]}. A relative root
// is taken from `base`. A fault names the key and what it should be.
text::Result<CheckSettings> parseCheckSettings(std::string_view json, const std::filesystem::path& base);

// The nearest `.tavrin.json` in the template's folder or above it; empty when there is none.
std::filesystem::path findSettingsFile(const std::filesystem::path& templateFile);

// Finds and reads the settings file for a template: empty settings when none exists, a failure naming the
// file when one exists and is unreadable or invalid.
text::Result<CheckSettings> loadSettingsFor(const std::filesystem::path& templateFile);

// What checking a template inside its site needs.
struct SiteContext {
    std::optional<std::filesystem::path> root;  // empty: unknown, no missing-include findings
    std::string style = "default";
    std::vector<std::string> disabled;
    CheckOptions check;  // the DedeCMS build
};

// The site's root: the settings' root, else the parent of a `templets` folder above the template. The
// style: the settings', else the folder right under templets/ that holds the template, else "default".
SiteContext siteContextFor(const std::filesystem::path& templateFile, const CheckSettings& settings);

// {dede:include}'s file: `file=` wins over `filename=`; nullptr when the tag names none.
const Attribute* includeFileAttr(const Tag& tag);

// Where DedeCMS would look for an included file, in its order: templets/FILE, then templets/STYLE/FILE.
std::vector<std::filesystem::path> includeCandidates(const SiteContext& site, std::string_view file);

// The first candidate that exists; empty when none does (or the root is unknown).
std::filesystem::path includeTarget(const SiteContext& site, std::string_view file);

// checkTemplate, plus missing-include when the root is known, less the rules switched off by the site or
// by `<!-- tavrin-disable-next-line RULE... -->` / `<!-- tavrin-disable RULE... -->` (no rule: all rules)
// in the template.
std::vector<Finding> checkInSite(std::string_view bytes, Encoding enc, const SiteContext& site);

}  // namespace tavrin::dedecms
