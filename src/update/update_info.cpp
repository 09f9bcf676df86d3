/*
 * Loads the update settings, turns a server reply into UpdateInfo, compares versions and formats
 * release notes for display. readReply unwraps the envelope with the key derived from the
 * configured secret, splits the text at the configured separator and copies fixed field positions.
 * The field numbers in UpdateInfo's comments start at 1, while the indexes here start at 0.
 * compareVersions backs isOlderVersion, which the release check uses to refuse a rollback.
 */
#include "update/update_info.h"

#include "text/text_between.h"
#include "update/envelope.h"

#ifndef TAVRIN_RELEASE_PUBLIC_KEY
// With no key given to the build, builtInPublicKey returns empty, so effectivePublicKey is empty
// unless the setting supplies a key.
#define TAVRIN_RELEASE_PUBLIC_KEY ""
#endif

namespace tavrin::update {

std::string builtInPublicKey() {
    return TAVRIN_RELEASE_PUBLIC_KEY;
}

UpdateSettings UpdateSettings::load(const std::filesystem::path& programFolder) {
    const auto values = settings::Values::load(programFolder, kAddressSetting.file);
    UpdateSettings s;
    s.address = values.text(kAddressSetting);
    s.keySecret = values.text(kEnvelopeSecretSetting);
    // An empty separator would make the whole reply one field: empty means the default, as for every key.
    s.separator = values.text(kSeparatorSetting);
    s.intervalMarker = values.text(kIntervalMarkerSetting);
    s.releasePublicKey = values.text(kPublicKeySetting);
    return s;
}

std::string UpdateSettings::effectivePublicKey() const {
    return releasePublicKey.empty() ? builtInPublicKey() : releasePublicKey;
}

// A trailing separator leaves a final empty field: "a$#$b$#$" split at "$#$" gives "a", "b" and
// "".
std::vector<std::string> splitFields(std::string_view text, std::string_view separator) {
    std::vector<std::string> fields;
    if (separator.empty()) {
        fields.emplace_back(text);
        return fields;
    }
    std::size_t pos = 0;
    for (std::size_t next; (next = text.find(separator, pos)) != std::string_view::npos;
         pos = next + separator.size())
        fields.emplace_back(text.substr(pos, next - pos));
    fields.emplace_back(text.substr(pos));
    return fields;
}

std::optional<UpdateInfo> readReply(int status, std::string_view body, const UpdateSettings& settings,
                                    std::string_view currentVersion) {
    if (status != 200 || body.size() < kMinimumReplyBytes || body.size() > kMaximumReplyBytes)
        return std::nullopt;
    const std::string plain = decodeEnvelope(body, envelopeKey(settings.keySecret));
    if (plain.empty()) return std::nullopt;
    const auto fields = splitFields(plain, settings.separator);
    // At least 15 fields guarantees that every index read below, up to 9, exists.
    if (fields.size() < kMinimumFields) return std::nullopt;

    UpdateInfo info;
    info.online = true;
    info.currentVersion = currentVersion;
    // Zero-based: fields[1] is field 2, and fields[9] is field 10.
    info.latestVersion = fields[1];
    info.downloadAddress = fields[4];
    info.notes = fields[5];
    info.announcements = fields[6];
    // With an empty marker there is nothing to search for, so tickerInterval stays empty.
    if (!settings.intervalMarker.empty())
        info.tickerInterval = text::fieldBetween(fields[6], settings.intervalMarker, "!");
    info.sha256 = fields[7];
    info.length = fields[8];
    info.signature = fields[9];
    return info;
}

namespace {

// The digits a version part starts with, without leading zeros, so parts of any length compare exactly.
std::string_view partNumber(std::string_view part) {
    std::size_t end = 0;
    while (end < part.size() && part[end] >= '0' && part[end] <= '9') ++end;
    part = part.substr(0, end);
    while (!part.empty() && part.front() == '0') part.remove_prefix(1);
    return part;
}

}  // namespace

// Parts are compared first by digit count, then by text; this equals numeric order because
// partNumber strips leading zeros. For "1.10" against "1.9", the second parts are "10" and "9":
// two digits beat one, so the result is 1. Trailing non-digits are ignored, so "1.2rc" equals
// "1.2".
int compareVersions(std::string_view a, std::string_view b) {
    while (!a.empty() || !b.empty()) {
        const std::size_t da = a.find('.'), db = b.find('.');
        const std::string_view na = partNumber(a.substr(0, da)), nb = partNumber(b.substr(0, db));
        if (na.size() != nb.size()) return na.size() < nb.size() ? -1 : 1;
        if (const int c = na.compare(nb); c != 0) return c < 0 ? -1 : 1;
        // Once a side has no dot left it becomes empty, and the loop goes on while the other side
        // has parts. For "1" against "1.0", the empty part then counts as 0, so the result is 0.
        a = da == std::string_view::npos ? std::string_view() : a.substr(da + 1);
        b = db == std::string_view::npos ? std::string_view() : b.substr(db + 1);
    }
    return 0;
}

// Each "<p>" is replaced and pos skips its 3 characters, so "a<p>b" becomes "a\r\nb"; text with no
// tag is returned unchanged.
std::string notesForDisplay(std::string_view notes) {
    std::string out;
    for (std::size_t pos = 0;;) {
        const auto next = notes.find("<p>", pos);
        out += notes.substr(pos, next == std::string_view::npos ? std::string_view::npos : next - pos);
        if (next == std::string_view::npos) break;
        out += "\r\n";
        pos = next + 3;
    }
    return out;
}

}  // namespace tavrin::update
