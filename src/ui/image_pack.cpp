#include "ui/image_pack.h"

#include <zlib.h>

#include <array>
#include <cstdint>
#include <unordered_map>
#include <utility>

namespace tavrin::ui::pack {

namespace {

// Larger bodies are refused rather than allocated: a damaged length field must not exhaust memory.
constexpr std::uint32_t kMaxPayload = 256u * 1024 * 1024;

std::uint32_t readLe32(std::string_view s, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(s[at + i]);
    return v;
}

void appendLe32(std::string& s, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

std::vector<std::string_view> split(std::string_view s, std::string_view sep) {
    std::vector<std::string_view> parts;
    std::size_t from = 0;
    for (std::size_t at; (at = s.find(sep, from)) != std::string_view::npos; from = at + sep.size())
        parts.push_back(s.substr(from, at - from));
    parts.push_back(s.substr(from));
    return parts;
}

std::string upToZero(std::string_view s) {
    return std::string(s.substr(0, s.find('\0')));
}

std::optional<std::string> inflateBody(std::string_view body) {
    if (body.size() < 8 || readLe32(body, 0) != kCompressedMarker) return std::nullopt;
    const std::uint32_t length = readLe32(body, 4);
    // Deflate makes at most 1032 bytes of each byte it reads: a longer length is a lie, refused before a
    // buffer of that size is taken (a few bytes could otherwise claim 256 MB).
    const std::uint64_t mostPossible = (static_cast<std::uint64_t>(body.size()) - 8) * 1032 + 64;
    if (length > kMaxPayload || length > mostPossible) return std::nullopt;
    std::string out(length, '\0');
    uLongf outLen = length;
    const auto* src = reinterpret_cast<const Bytef*>(body.data() + 8);
    if (uncompress(reinterpret_cast<Bytef*>(out.data()), &outLen, src, static_cast<uLong>(body.size() - 8)) !=
            Z_OK ||
        outLen != length)
        return std::nullopt;
    return out;
}

// The entries of an inflated, deciphered payload; nullopt when an entry has fewer than three fields. An
// empty payload is a pack without entries.
std::optional<std::vector<PackEntry>> parsePayload(std::string_view body) {
    std::vector<PackEntry> entries;
    if (body.empty()) return entries;
    for (std::string_view record : split(body, kRecordSeparator)) {
        const auto fields = split(record, kFieldSeparator);
        if (fields.size() < 3) return std::nullopt;
        entries.push_back({upToZero(fields[0]), std::string(fields[1]), upToZero(fields[2])});
    }
    return entries;
}

bool sameEntries(const std::vector<PackEntry>& a, const std::vector<PackEntry>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].name != b[i].name || a[i].data != b[i].data || a[i].note != b[i].note) return false;
    return true;
}

}  // namespace

void rc4(std::string& bytes, std::string_view key) {
    if (key.empty()) return;
    std::array<unsigned char, 256> s;
    for (int i = 0; i < 256; ++i) s[i] = static_cast<unsigned char>(i);
    unsigned j = 0;
    for (unsigned i = 0; i < 256; ++i) {
        j = (j + s[i] + static_cast<unsigned char>(key[i % key.size()])) & 0xFF;
        std::swap(s[i], s[j]);
    }
    unsigned i = 0;
    j = 0;
    for (char& c : bytes) {
        i = (i + 1) & 0xFF;
        j = (j + s[i]) & 0xFF;
        std::swap(s[i], s[j]);
        c = static_cast<char>(static_cast<unsigned char>(c) ^ s[(s[i] + s[j]) & 0xFF]);
    }
}

bool ImagePack::loadPack(std::string_view blob, std::string_view key) {
    if (blob.size() < 12 || blob.substr(0, kSignature.size()) != kSignature) return false;
    m_entries.clear();
    const bool compressed = blob[10] == 0x01;
    const bool keyRequired = blob[11] == 0x01;
    if (keyRequired && key.empty()) return false;

    std::string body(blob.substr(12));
    rc4(body, key);
    if (compressed) {
        auto inflated = inflateBody(body);
        if (!inflated) return false;
        body = std::move(*inflated);
    }

    auto entries = parsePayload(body);
    if (!entries) return false;
    m_entries = std::move(*entries);
    return true;
}

std::string ImagePack::getImage(std::string_view name) const {
    for (const auto& e : m_entries)
        if (e.name == name) return e.data;
    return {};
}

void ImagePack::overlay(const ImagePack& other) {
    std::unordered_map<std::string_view, const std::string*> twins;
    for (const auto& e : other.m_entries) twins.emplace(e.name, &e.data);
    for (auto& e : m_entries)
        if (auto it = twins.find(e.name); it != twins.end()) e.data = *it->second;
}

std::optional<std::string> buildPack(const std::vector<PackEntry>& entries, std::string_view key,
                                     bool compressed) {
    std::string payload;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const PackEntry& e = entries[i];
        if (i > 0) payload += kRecordSeparator;
        payload += e.name;
        payload += kFieldSeparator;
        payload += e.data;
        payload += kFieldSeparator;
        payload += e.note;
    }
    if (payload.size() > kMaxPayload) return std::nullopt;
    // A field holding a separator, or ending in part of one that the next separator completes, or a zero
    // byte in a name or note, would load back as other entries: only a payload that reads back is built.
    const auto readBack = parsePayload(payload);
    if (!readBack || !sameEntries(*readBack, entries)) return std::nullopt;

    std::string body;
    if (compressed) {
        uLongf packedLen = compressBound(static_cast<uLong>(payload.size()));
        std::string packed(packedLen, '\0');
        if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedLen,
                      reinterpret_cast<const Bytef*>(payload.data()), static_cast<uLong>(payload.size()),
                      Z_BEST_COMPRESSION) != Z_OK)
            return std::nullopt;
        appendLe32(body, kCompressedMarker);
        appendLe32(body, static_cast<std::uint32_t>(payload.size()));
        body.append(packed, 0, packedLen);
    } else {
        body = std::move(payload);
    }
    rc4(body, key);

    std::string blob(kSignature);
    blob.push_back(compressed ? 0x01 : 0x00);
    blob.push_back(key.empty() ? 0x00 : 0x01);
    blob += body;
    return blob;
}

}  // namespace tavrin::ui::pack
