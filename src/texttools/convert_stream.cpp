#include "texttools/convert_stream.h"

#include <cstring>
#include <future>
#include <istream>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <thread>

#include "text/codec.h"

namespace tavrin::texttools {

namespace {

// One stretch of characters converted into its own buffer; on a bad byte, only what came before it.
struct Part {
    std::string buffer;
    std::size_t length = 0;
    std::optional<std::size_t> bad;  // offset of the first bad byte in the stretch
};

void convertPart(std::string_view text, ScriptDirection direction, Part& part) {
    std::size_t bad = 0;
    if (const auto length = convertTextInto(text, direction, part.buffer, &bad)) {
        part.length = *length;
        part.bad.reset();
    } else {
        part.length = convertTextInto(text.substr(0, bad), direction, part.buffer).value_or(0);
        part.bad = bad;
    }
}

// Below this, a piece is converted on the calling thread alone: a thread costs more than it saves.
constexpr std::size_t kSplitFrom = 256 * 1024;

}  // namespace

bool convertStream(std::istream& in, std::ostream& out, ScriptDirection direction, ConversionMode mode,
                   std::size_t* badOffset) {
    const bool words = mode == ConversionMode::Words;
    // Characters are converted in two halves at once where there is a second processor: the conversion is
    // most of the time, and each half needs nothing from the other.
    const bool split = !words && std::thread::hardware_concurrency() > 1;
    // In pieces of whole characters, so a text of any size needs little memory. The buffers are allocated
    // once and reused, and the input's is never cleared: clearing fresh ones for every piece cost as much as
    // the conversion itself, and a short text would still have paid for a whole piece.
    constexpr std::size_t kPiece = 1 << 20;
    std::size_t capacity = kPiece;
    auto piece = std::make_unique_for_overwrite<char[]>(capacity);
    Part first, second;
    std::size_t kept = 0;    // bytes carried over from the last piece, at piece[0]
    std::size_t offset = 0;  // of piece[0] in the input
    const auto failAt = [&](std::size_t at) {
        if (badOffset) *badOffset = at;
        return false;
    };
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
        // A word may run on into the next piece: the words converter says how far it could go.
        std::size_t used = whole;
        if (words) {
            std::size_t bad = 0;
            const auto text = convertWords(view.substr(0, whole), direction, &bad, last ? nullptr : &used);
            if (!text) {
                if (const auto before = convertWords(view.substr(0, bad), direction))
                    out.write(before->data(), static_cast<std::streamsize>(before->size()));
                return failAt(offset + bad);
            }
            out.write(text->data(), static_cast<std::streamsize>(text->size()));
        } else if (split && whole >= kSplitFrom) {
            const std::size_t middle = text::utf8WholeLength(view.substr(0, whole / 2));
            auto back = std::async(std::launch::async, [&] {
                convertPart(view.substr(middle, whole - middle), direction, second);
            });
            convertPart(view.substr(0, middle), direction, first);
            back.get();
            out.write(first.buffer.data(), static_cast<std::streamsize>(first.length));
            if (first.bad) return failAt(offset + *first.bad);
            out.write(second.buffer.data(), static_cast<std::streamsize>(second.length));
            if (second.bad) return failAt(offset + middle + *second.bad);
        } else {
            convertPart(view.substr(0, whole), direction, first);
            out.write(first.buffer.data(), static_cast<std::streamsize>(first.length));
            if (first.bad) return failAt(offset + *first.bad);
        }
        kept = size - used;
        std::memmove(piece.get(), piece.get() + used, kept);
        offset += used;
    }
    return true;
}

}  // namespace tavrin::texttools
