// Image packs: any blob loads or is refused without harm, and what the builder makes loads back as given.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "ui/image_pack.h"

using namespace tavrin::ui::pack;

// An even selector byte hands the rest of the input to the loader as a blob under any key, and
// each entry it lists is then fetched by name; only a crash or trap counts as failure.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tavrin::fuzz::Input in(data, size);
    const unsigned mode = in.byte();
    if (mode % 2 == 0) {
        ImagePack pack;
        const std::string_view key = in.piece();
        pack.loadPack(in.rest(), key);
        for (const auto& e : pack.entries()) (void)pack.getImage(e.name);
        return 0;
    }
    // Bit 1 of the selector chooses compression.
    const bool compressed = mode & 2;
    const std::string key(in.piece());
    std::vector<PackEntry> entries;
    // There are at most 16 entries. For example, "a\x01b\x01c\x02" gives name a, data b and note
    // c.
    while (!in.empty() && entries.size() < 16) {
        PackEntry e;
        e.name = in.piece('\x01');
        e.data = in.piece('\x01');
        e.note = in.piece('\x02');
        entries.push_back(std::move(e));
    }
    const auto blob = buildPack(entries, key, compressed);
    // A set the builder refuses ends the run unchecked. One it builds must load under the same key
    // and give back every entry in order.
    if (!blob) return 0;
    ImagePack pack;
    FUZZ_CHECK(pack.loadPack(*blob, key));
    FUZZ_CHECK(pack.entries().size() == entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        FUZZ_CHECK(pack.entries()[i].name == entries[i].name);
        FUZZ_CHECK(pack.entries()[i].data == entries[i].data);
        FUZZ_CHECK(pack.entries()[i].note == entries[i].note);
    }
    return 0;
}
