#pragma once
// What DbConnection and DbRecordset share: an engine object that may be missing, and the error text of
// the last call, taken from the object after each call.

#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace tavrin::customtags::detail {

template <class Object>
class EngineHandle {
public:
    bool isCreated() const { return m_object != nullptr; }
    const std::string& lastErrorText() const { return m_error; }
    std::shared_ptr<Object> handle() const { return m_object; }
    // Takes the object's error of its last call; true when there is none.
    bool checkError() {
        m_error = m_object ? m_object->error() : std::string(m_notCreated);
        return m_error.empty();
    }

protected:
    EngineHandle(std::shared_ptr<Object> object, const char* notCreated)
        : m_object(std::move(object)), m_notCreated(notCreated) {}

    bool usable() {
        if (m_object) return true;
        m_error = m_notCreated;
        return false;
    }
    bool failWith(const char* message) {
        m_error = message;
        return false;
    }
    // Calls `member` on the object; true when the call left no error.
    template <class Member, class... Args>
    bool run(Member member, Args&&... args) {
        if (!usable()) return false;
        std::invoke(member, *m_object, std::forward<Args>(args)...);
        return checkError();
    }
    // What `member` returns, or `fallback` when there is no object or the call left an error.
    template <class T, class Member, class... Args>
    T read(T fallback, Member member, Args&&... args) {
        if (!usable()) return fallback;
        T value = std::invoke(member, *m_object, std::forward<Args>(args)...);
        return checkError() ? value : fallback;
    }

    std::shared_ptr<Object> m_object;
    std::string m_error;

private:
    const char* m_notCreated;
};

}  // namespace tavrin::customtags::detail
