#include "texttools/convert_stream.h"

#include <istream>
#include <ostream>
#include <string>

#include "text/codec.h"

namespace tavrin::texttools {

bool convertStream(std::istream& in, std::ostream& out, ScriptDirection direction, ConversionMode mode,
                   std::size_t* badOffset) {
    const bool words = mode == ConversionMode::Words;
    // In pieces of whole characters, so a text of any size needs little memory.
    constexpr std::size_t kPiece = 1 << 20;
    std::string piece;
    std::size_t offset = 0;  // of piece[0] in the input
    for (bool last = false; !last;) {
        const std::size_t kept = piece.size();
        piece.resize(kept + kPiece);
        in.read(piece.data() + kept, static_cast<std::streamsize>(kPiece));
        piece.resize(kept + static_cast<std::size_t>(in.gcount()));
        last = !in;
        // A character cut off by the end of the piece waits for the next one.
        const std::size_t whole = last ? piece.size() : text::utf8WholeLength(piece);
        std::size_t bad = 0;
        // A word may run on into the next piece: the words converter says how far it could go.
        std::size_t used = whole;
        const auto converted = words ? convertWords(std::string_view(piece).substr(0, whole), direction, &bad,
                                                    last ? nullptr : &used)
                                     : convertText(std::string_view(piece).substr(0, whole), direction, &bad);
        if (!converted) {
            if (badOffset) *badOffset = offset + bad;
            return false;
        }
        out.write(converted->data(), static_cast<std::streamsize>(converted->size()));
        piece.erase(0, used);
        offset += used;
    }
    return true;
}

}  // namespace tavrin::texttools
