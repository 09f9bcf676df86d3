#pragma once
// How a function that can fail says so: a Result holds either its value or a Failure, a message for the
// user (Chinese, as every message of the program) saying what failed and why. Callers show the message
// as it is: the window in its message box, tavrin-cli as "tavrin-cli VERB: message".

#include <string>
#include <utility>
#include <variant>

namespace tavrin::text {

struct Failure {
    std::string message;
};

template <typename T>
class [[nodiscard]] Result {
public:
    Result(T value) : m_state(std::in_place_index<0>, std::move(value)) {}  // NOLINT: a value converts
    Result(Failure failure) : m_state(std::in_place_index<1>, std::move(failure)) {}  // NOLINT: so does this

    bool ok() const { return m_state.index() == 0; }
    explicit operator bool() const { return ok(); }

    // The value; only when ok().
    T& value() & { return std::get<0>(m_state); }
    const T& value() const& { return std::get<0>(m_state); }
    T&& value() && { return std::get<0>(std::move(m_state)); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }

    // What failed and why; empty when ok().
    const std::string& message() const {
        static const std::string none;
        return ok() ? none : std::get<1>(m_state).message;
    }

private:
    std::variant<T, Failure> m_state;
};

// For work that gives nothing back but can fail.
template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Failure failure) : m_message(std::move(failure.message)) {  // NOLINT: a failure converts
        if (m_message.empty()) m_message = "失败";                     // a failure always says something
    }

    bool ok() const { return m_message.empty(); }
    explicit operator bool() const { return ok(); }
    const std::string& message() const { return m_message; }

private:
    std::string m_message;
};

using Status = Result<void>;

}  // namespace tavrin::text
