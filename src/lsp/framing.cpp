/*
 * Splits a byte stream into message bodies. feed appends bytes to a buffer, and next takes
 * complete messages from the read position m_pos, returning nullopt until enough bytes have
 * arrived. A header block is parsed for its Content-Length, then the reader waits for that many
 * body bytes (m_inBody, m_bodyLeft). A bad or over-long header gives a fault item and a resync to
 * the next "content-length" text. An over-long body is dropped through m_skipLeft by both feed and
 * next, so it is never buffered whole.
 */
#include "lsp/framing.h"

#include <algorithm>

namespace tavrin::lsp {

namespace {

constexpr std::size_t kMaxHeader = 4096;
constexpr std::string_view kLengthField = "content-length";

// Only `a` is lower-cased (ASCII only), so the second argument must already be lower case.
bool equalsLower(std::string_view a, std::string_view lowerB) {
    if (a.size() != lowerB.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char c = a[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != lowerB[i]) return false;
    }
    return true;
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

}  // namespace

MessageReader::MessageReader(std::size_t maxBody) : m_maxBody(maxBody) {}

void MessageReader::feed(std::string_view bytes) {
    // Bytes of an over-long body still owed are dropped before they reach the buffer.
    if (m_skipLeft) {
        const std::size_t drop = std::min(m_skipLeft, bytes.size());
        m_skipLeft -= drop;
        bytes.remove_prefix(drop);
    }
    compact();
    m_buf.append(bytes);
}

void MessageReader::compact() {
    // Erasing only when everything is consumed, or when more than 64 KiB is, keeps the erase from
    // running after every message.
    if (m_pos > 0 && (m_pos == m_buf.size() || m_pos > 65536)) {
        m_buf.erase(0, m_pos);
        m_pos = 0;
    }
}

// Drops bytes up to the next header that could start a message, looking from `from`.
void MessageReader::resync(std::size_t from) {
    const std::string_view rest(m_buf.data() + from, m_buf.size() - from);
    for (std::size_t p = 0; p < rest.size(); ++p) {
        if ((rest[p] == 'C' || rest[p] == 'c') && rest.size() - p >= kLengthField.size() &&
            equalsLower(rest.substr(p, kLengthField.size()), kLengthField)) {
            m_pos = from + p;
            return;
        }
    }
    // Keep a tail that may be the start of a header cut by the read.
    const std::size_t keep = std::min(rest.size(), kLengthField.size());
    m_pos = m_buf.size() - keep;
}

std::optional<MessageReader::Item> MessageReader::next() {
    if (m_skipLeft) {
        const std::size_t drop = std::min(m_skipLeft, pending());
        m_skipLeft -= drop;
        m_pos += drop;
        if (m_skipLeft) return std::nullopt;
    }
    if (m_inBody) {
        if (pending() < m_bodyLeft) return std::nullopt;
        Item item{false, m_buf.substr(m_pos, m_bodyLeft)};
        m_pos += m_bodyLeft;
        m_inBody = false;
        compact();
        return item;
    }
    const std::string_view avail(m_buf.data() + m_pos, pending());
    const std::size_t end = avail.find("\r\n\r\n");
    if (end == std::string_view::npos) {
        // Without the blank line that ends a header, up to 4096 pending bytes are waited on.
        // Beyond that the header is given up, and the search restarts one byte on so the same
        // header is not matched again.
        if (avail.size() <= kMaxHeader) return std::nullopt;
        resync(m_pos + 1);
        return Item{true, "消息头过长或不完整, 已跳过"};
    }
    if (end > kMaxHeader) {
        resync(m_pos + 1);
        return Item{true, "消息头过长, 已跳过"};
    }
    const std::string_view header = avail.substr(0, end);
    std::optional<std::size_t> length;
    bool bad = false;
    // Each "\r\n"-separated line needs a colon, and b = e + 2 steps past the last line to end the
    // loop. An empty header block reads as one empty line, so it is bad.
    for (std::size_t b = 0; b <= header.size();) {
        std::size_t e = header.find("\r\n", b);
        if (e == std::string_view::npos) e = header.size();
        const std::string_view line = header.substr(b, e - b);
        b = e + 2;
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) {
            bad = true;
            break;
        }
        if (!equalsLower(trimmed(line.substr(0, colon)), kLengthField)) continue;
        const std::string_view v = trimmed(line.substr(colon + 1));
        // At most 18 digits, so stoull cannot overflow. A repeated Content-Length keeps the last
        // value.
        if (v.empty() || v.size() > 18 ||
            !std::all_of(v.begin(), v.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            bad = true;
            break;
        }
        length = std::stoull(std::string(v));
    }
    if (bad || !length) {
        resync(m_pos + end + 4);
        return Item{true, bad ? "消息头无法识别, 已跳过" : "消息头缺少 Content-Length, 已跳过"};
    }
    m_pos += end + 4;
    // The header is consumed, the part of the body already buffered is dropped now, and the rest
    // is counted in m_skipLeft.
    if (*length > m_maxBody) {
        m_skipLeft = *length;
        const std::size_t drop = std::min(m_skipLeft, pending());
        m_skipLeft -= drop;
        m_pos += drop;
        compact();
        return Item{true, "消息过大 (" + std::to_string(*length) + " 字节), 已跳过"};
    }
    m_inBody = true;
    m_bodyLeft = *length;
    // Recurses once with m_inBody set, returning the body if all of it is buffered, else nullopt.
    // Example: "Content-Length: 2\r\n\r\n{}" moves m_pos 21 bytes and returns "{}".
    return next();
}

std::string frame(std::string_view body) {
    std::string out = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
    out.append(body);
    return out;
}

}  // namespace tavrin::lsp
