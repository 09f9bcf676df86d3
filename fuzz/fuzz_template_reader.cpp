// DedeCMS templates as a site holds them: tags of both syntaxes, their places and the JSON lines shown.
#include <cstdint>
#include <string>

#include "dedecms/source_text.h"
#include "dedecms/tag_json.h"
#include "dedecms/template_reader.h"
#include "fuzz_input.h"

using namespace tavrin::dedecms;

namespace {

// Each tag in both lists, kept and skipped, must have its whole span, its inner span and its
// attribute span in order, and each span must end no later than the text it was read from.
void checkTags(const ReadResult& r, std::string_view text) {
    for (const auto* list : {&r.tags, &r.skipped}) {
        for (const Tag& t : *list) {
            FUZZ_CHECK(t.start <= t.end && t.end <= text.size());
            FUZZ_CHECK(t.innerBegin <= t.innerEnd && t.innerEnd <= text.size());
            FUZZ_CHECK(t.attrBegin <= t.attrEnd && t.attrEnd <= text.size());
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const ReadResult top = readTags(text);
    checkTags(top, text);
    // Each tag's inner text is read again with kFieldSyntax. Those tags are checked against the
    // inner text rather than the whole input, because the check bounds their offsets by the inner
    // text's size.
    for (const Tag& t : top.tags) {
        const std::string_view inner = innerText(text, t);
        checkTags(readTags(inner, kFieldSyntax), inner);
    }
    const Encoding enc = detectEncoding(text);
    (void)tagsAsJsonLines(top, text, enc);
    const LineIndex lines(text, enc);
    // Places are asked for every tag start, and also for text.size(), the position just past the
    // last byte.
    for (const Tag& t : top.tags) (void)lines.place(t.start);
    (void)lines.place(text.size());
    return 0;
}
