#pragma once
// The protocol's framing on a byte stream: "Content-Length: N\r\n" (other header lines are read and
// ignored), an empty line, then N bytes of JSON. Bad framing is reported and skipped, never fatal: the
// reader looks for the next header and goes on.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tavrin::lsp {

class MessageReader {
public:
    // Bodies longer than `maxBody` are skipped as they arrive, without being kept.
    explicit MessageReader(std::size_t maxBody);

    void feed(std::string_view bytes);

    struct Item {
        bool fault = false;  // `text` then says what was wrong (Chinese), else it is a message body
        std::string text;
    };
    // The next complete message or fault; nullopt when more bytes are needed.
    std::optional<Item> next();

    // Bytes received but not yet taken as a message.
    std::size_t pending() const { return m_buf.size() - m_pos; }

private:
    void compact();
    void resync(std::size_t from);

    std::size_t m_maxBody;
    std::string m_buf;
    std::size_t m_pos = 0;
    std::size_t m_bodyLeft = 0;  // in a body of this many more bytes
    bool m_inBody = false;
    std::size_t m_skipLeft = 0;  // bytes of an over-long body still to drop
};

// A message body framed for writing.
std::string frame(std::string_view body);

}  // namespace tavrin::lsp
