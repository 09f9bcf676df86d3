// The update server's answer: the envelope, the fields inside it, the release fields and version texts.
#include <cstdint>
#include <string>

#include "fuzz_input.h"
#include "update/envelope.h"
#include "update/release.h"
#include "update/update_info.h"

using namespace tavrin::update;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tavrin::fuzz::Input in(data, size);
    static const std::string key = envelopeKey(kDefaultKeySecret);
    UpdateSettings settings;
    settings.keySecret = kDefaultKeySecret;
    settings.separator = kDefaultSeparator;
    settings.intervalMarker = kDefaultIntervalMarker;
    switch (in.byte() % 3) {
        case 0: {
            // A reply as it comes off the wire.
            const auto info = readReply(200, in.rest(), settings, "1.0");
            if (info) {
                (void)checkReleaseFields(*info, std::string(64, '0'));
                (void)notesForDisplay(info->notes);
                (void)promisedLength(*info);
            }
            (void)decodeEnvelope(in.rest(), key);
            break;
        }
        case 1: {
            // Whatever the plain text, the envelope gives it back, and the fields join back into it.
            EnvelopeParams params;
            params.mask = static_cast<std::uint8_t>(in.byte());
            params.salt = {static_cast<char>(in.byte()), static_cast<char>(in.byte()),
                           static_cast<char>(in.byte())};
            const std::string plain(in.rest());
            params.startIndex = static_cast<std::int16_t>(1 + in.byte() % (plain.size() + 4));
            FUZZ_CHECK(decodeEnvelope(encodeEnvelope(plain, key, params), key) == plain);
            std::string joined;
            const auto fields = splitFields(plain, settings.separator);
            for (std::size_t i = 0; i < fields.size(); ++i)
                joined += (i ? settings.separator : "") + fields[i];
            FUZZ_CHECK(joined == plain);
            break;
        }
        default: {
            // Version texts: an order that is consistent both ways.
            const std::string_view a = in.piece(), b = in.rest();
            FUZZ_CHECK(compareVersions(a, b) == -compareVersions(b, a));
            FUZZ_CHECK(compareVersions(a, a) == 0);
            break;
        }
    }
    return 0;
}
