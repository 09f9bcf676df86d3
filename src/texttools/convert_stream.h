#pragma once
// Simplified/Traditional conversion of a stream of any size, in pieces of whole characters and words.

#include <cstddef>
#include <iosfwd>

#include "texttools/st_phrases.h"

namespace tavrin::texttools {

// Converts UTF-8 from `in` to `out`. false when the input is not valid UTF-8: what came before the first
// bad byte has been written, and *badOffset receives that byte's offset in the input.
bool convertStream(std::istream& in, std::ostream& out, ScriptDirection direction, ConversionMode mode,
                   std::size_t* badOffset);

}  // namespace tavrin::texttools
