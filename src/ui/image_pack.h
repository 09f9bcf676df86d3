#pragma once
// Named byte blobs (pictures, the cursor, the empty tag database) loaded from a built-in pack blob.
//
// Blob: 10-byte signature, compressed flag (0x01), key flag (0x01 = key required), then the body under
// RC4 with the pack key. A compressed body is the marker 0x033E0F0D and the inflated length (both 32-bit
// little-endian) followed by a zlib stream. The payload is entries joined by the record separator, each
// entry its name, data and note joined by the field separator.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrin::ui::pack {

inline constexpr std::string_view kSignature = "IMGSTORE01";
inline constexpr std::string_view kFieldSeparator = "~FLD~SEPARATOR~~";
inline constexpr std::string_view kRecordSeparator = "~REC~SEPARATOR~~";
inline constexpr unsigned kCompressedMarker = 0x033E0F0D;

struct PackEntry {
    std::string name;  // compared byte for byte
    std::string data;
    std::string note;  // kept, never used
};

class ImagePack {
public:
    // Replaces all entries with those of `blob`. A wrong signature leaves the entries untouched; every
    // other failure (key needed but none, a body that does not inflate, an entry of fewer than three
    // fields) leaves the pack empty. An empty body is a pack without entries. Returns true on success.
    bool loadPack(std::string_view blob, std::string_view key);

    // A copy of the data of the first entry named exactly `name`; empty when there is none.
    std::string getImage(std::string_view name) const;

    // Each entry of `other` replaces the data of this pack's entry of the same name (pictures drawn at a
    // higher density); entries without such a twin keep theirs, and names only `other` has are ignored.
    void overlay(const ImagePack& other);

    const std::vector<PackEntry>& entries() const { return m_entries; }
    bool empty() const { return m_entries.empty(); }

private:
    std::vector<PackEntry> m_entries;
};

// RC4 in place; an empty key leaves the bytes as they are.
void rc4(std::string& bytes, std::string_view key);

// Builds a blob that loadPack reads back. Fails (nullopt) when the entries would not read back as given:
// a field holding a separator or ending in the start of one, a name or a note holding a zero byte.
std::optional<std::string> buildPack(const std::vector<PackEntry>& entries, std::string_view key,
                                     bool compressed);

}  // namespace tavrin::ui::pack
