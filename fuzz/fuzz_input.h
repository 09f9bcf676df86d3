#pragma once
// Splits a fuzzer's bytes into the pieces a target needs: a selector byte, then pieces cut at a delimiter.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tavrin::fuzz {

class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : m_rest(reinterpret_cast<const char*>(data), size) {}

    // The next byte, 0 when none is left.
    unsigned byte() {
        if (m_rest.empty()) return 0;
        const auto b = static_cast<unsigned char>(m_rest.front());
        m_rest.remove_prefix(1);
        return b;
    }
    // The bytes up to the next `delimiter` (dropped), or all that is left.
    std::string_view piece(char delimiter = '\0') {
        const std::size_t at = m_rest.find(delimiter);
        const std::string_view p = m_rest.substr(0, at);
        m_rest.remove_prefix(at == std::string_view::npos ? m_rest.size() : at + 1);
        return p;
    }
    std::string_view rest() const { return m_rest; }
    bool empty() const { return m_rest.empty(); }

private:
    std::string_view m_rest;
};

}  // namespace tavrin::fuzz

// A broken promise of the code under test: stop the way a sanitizer finding does, so the input is kept.
#define FUZZ_CHECK(condition)               \
    do {                                    \
        if (!(condition)) __builtin_trap(); \
    } while (0)
