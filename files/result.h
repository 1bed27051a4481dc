#pragma once
#include <cassert>
#include <concepts>
#include <optional>
#include <string>
#include <utility>

namespace korvane::files {

// What a step that can fail comes to: success (with its value, for a Result), or a failure with
// the reason, text for the user that names what failed and why. The import's steps and the
// tools' file-facing ones answer in this one shape, so that a reason found deep down reaches the
// message instead of being lost on the way to a bool or an empty string.
//
// std::expected is this, but it comes with C++23 and the build is C++20 on GCC 12; this is as
// much of it as the program uses, and can give way to it when the compiler has it.

// A failure on its way to a Status or a Result of any type: `return failure("no such file");`.
struct Failure {
    std::string reason;
};

inline Failure failure(std::string reason) {
    return Failure{std::move(reason)};
}

// Success, or a failure with its reason.
class [[nodiscard]] Status {
public:
    Status() = default;  // success
    // Not explicit: `return failure(...)` makes a failed Status.
    Status(Failure failure) : m_reason(std::move(failure.reason)), m_failed(true) {}

    bool ok() const { return !m_failed; }
    explicit operator bool() const { return ok(); }
    // Why it failed; empty on success.
    const std::string& reason() const { return m_reason; }
    // The failure, to be passed on by a caller that fails with it (only when !ok()).
    Failure failure() const {
        assert(!ok());
        return Failure{m_reason};
    }

private:
    std::string m_reason;
    bool m_failed = false;
};

// A value, or a failure with its reason.
template <typename T>
class [[nodiscard]] Result {
public:
    // Not explicit, either of them: a step returns its value, or failure(...), as it is.
    Result(T value) : m_value(std::move(value)) {}
    Result(Failure failure) : m_reason(std::move(failure.reason)) {}
    // From a Result of a value that converts, as a unique_ptr to a derived class does to one to
    // its base.
    template <std::convertible_to<T> U>
    Result(Result<U>&& other) : m_reason(other.reason()) {
        if (other.ok()) {
            m_value.emplace(std::move(other).value());
        }
    }

    bool ok() const { return m_value.has_value(); }
    explicit operator bool() const { return ok(); }

    // The value; only when ok().
    T& value() & {
        assert(ok());
        return *m_value;
    }
    const T& value() const& {
        assert(ok());
        return *m_value;
    }
    T&& value() && {
        assert(ok());
        return std::move(*m_value);
    }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    // Why it failed; empty on success.
    const std::string& reason() const { return m_reason; }
    // The failure, to be passed on by a caller that fails with it (only when !ok()).
    Failure failure() const {
        assert(!ok());
        return Failure{m_reason};
    }
    // Success or the failure, the value set aside.
    Status status() const { return ok() ? Status() : Status(failure()); }

private:
    std::optional<T> m_value;
    std::string m_reason;
};

}  // namespace korvane::files
