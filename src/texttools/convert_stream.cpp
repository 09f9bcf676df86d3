#include "texttools/convert_stream.h"

#include <cstring>
#include <istream>
#include <memory>
#include <ostream>
#include <string>

#include "text/codec.h"

namespace tavrin::texttools {

bool convertStream(std::istream& in, std::ostream& out, ScriptDirection direction, ConversionMode mode,
                   std::size_t* badOffset) {
    const bool words = mode == ConversionMode::Words;
    // In pieces of whole characters, so a text of any size needs little memory. Both buffers are allocated
    // once and reused, and the input's is never cleared: clearing fresh ones for every piece cost as much as
    // the conversion itself, and a short text would still have paid for a whole piece. A piece and its
    // converted text stay in the processor's cache (pieces of 1 MB took half as long again).
    constexpr std::size_t kPiece = 128 * 1024;
    std::size_t capacity = kPiece;
    auto piece = std::make_unique_for_overwrite<char[]>(capacity);
    std::string converted;
    std::size_t kept = 0;    // bytes carried over from the last piece, at piece[0]
    std::size_t offset = 0;  // of piece[0] in the input
    for (bool last = false; !last;) {
        // Grows only if a word ran on over most of a piece.
        if (capacity < kept + kPiece) {
            auto bigger = std::make_unique_for_overwrite<char[]>(kept + kPiece);
            std::memcpy(bigger.get(), piece.get(), kept);
            piece = std::move(bigger);
            capacity = kept + kPiece;
        }
        in.read(piece.get() + kept, static_cast<std::streamsize>(kPiece));
        const std::size_t size = kept + static_cast<std::size_t>(in.gcount());
        last = !in;
        const std::string_view view(piece.get(), size);
        // A character cut off by the end of the piece waits for the next one.
        const std::size_t whole = last ? size : text::utf8WholeLength(view);
        std::size_t bad = 0;
        // A word may run on into the next piece: the words converter says how far it could go.
        std::size_t used = whole;
        bool ok = false;
        if (words) {
            const auto text = convertWords(view.substr(0, whole), direction, &bad, last ? nullptr : &used);
            if ((ok = text.has_value())) out.write(text->data(), static_cast<std::streamsize>(text->size()));
        } else {
            const auto length = convertTextInto(view.substr(0, whole), direction, converted, &bad);
            if ((ok = length.has_value())) out.write(converted.data(), static_cast<std::streamsize>(*length));
        }
        if (!ok) {
            // What came before the bad byte is still written.
            if (words) {
                if (const auto before = convertWords(view.substr(0, bad), direction))
                    out.write(before->data(), static_cast<std::streamsize>(before->size()));
            } else if (const auto length = convertTextInto(view.substr(0, bad), direction, converted)) {
                out.write(converted.data(), static_cast<std::streamsize>(*length));
            }
            if (badOffset) *badOffset = offset + bad;
            return false;
        }
        kept = size - used;
        std::memmove(piece.get(), piece.get() + used, kept);
        offset += used;
    }
    return true;
}

}  // namespace tavrin::texttools
