#pragma once
// What the engine's connection and result set objects share: the error text of the last call, forgotten
// at the start of every call, and the property reads and checked writes that are no more than that.

#include <string>
#include <utility>

namespace tavrin::customtags::detail {

class CallError {
public:
    const std::string& error() const { return m_error; }
    bool fail(std::string text) {
        m_error = std::move(text);
        return false;
    }
    void clearError() { m_error.clear(); }

protected:
    // A property read: the call leaves no error.
    template <class T>
    T property(const T& value) {
        clearError();
        return value;
    }
    // A property write: stores `value` when it is `valid`, else fails with `why` and keeps the old one.
    template <class T>
    bool setProperty(T& field, T value, bool valid, const char* why) {
        clearError();
        if (!valid) return fail(why);
        field = std::move(value);
        return true;
    }

    std::string m_error;
};

}  // namespace tavrin::customtags::detail
