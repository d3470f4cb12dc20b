#pragma once
// The module's one exception hierarchy, mirroring the standard kinds, and the helper
// that throws them and counts every throw.

#include <exception>
#include <stdexcept>
#include <string>
#include <utility>

#include "core/Format.h"

namespace gamecore {

/// Base of every error the module raises. `TypeName` is the standard kind's full name,
/// as traces print it.
class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message) : std::runtime_error(message) {}
    [[nodiscard]] virtual const char* TypeName() const noexcept { return "System.Exception"; }
    /// "System.InvalidOperationException: message".
    [[nodiscard]] std::string ToString() const;
};

#define GC_DECLARE_ERROR(Name, Base, TypeText)                                          \
    class Name : public Base {                                                          \
    public:                                                                             \
        using Base::Base;                                                               \
        [[nodiscard]] const char* TypeName() const noexcept override { return TypeText; } \
    };

GC_DECLARE_ERROR(ArgumentError, Exception, "System.ArgumentException")
GC_DECLARE_ERROR(ArgumentNullError, ArgumentError, "System.ArgumentNullException")
GC_DECLARE_ERROR(ArgumentOutOfRangeError, ArgumentError, "System.ArgumentOutOfRangeException")
GC_DECLARE_ERROR(InvalidOperationError, Exception, "System.InvalidOperationException")
GC_DECLARE_ERROR(NotImplementedError, Exception, "System.NotImplementedException")
GC_DECLARE_ERROR(NotSupportedError, Exception, "System.NotSupportedException")
GC_DECLARE_ERROR(KeyNotFoundError, Exception, "System.Collections.Generic.KeyNotFoundException")
GC_DECLARE_ERROR(IndexOutOfRangeError, Exception, "System.IndexOutOfRangeException")
GC_DECLARE_ERROR(NullReferenceError, Exception, "System.NullReferenceException")
GC_DECLARE_ERROR(EndOfStreamError, Exception, "System.IO.EndOfStreamException")
GC_DECLARE_ERROR(InvalidCastError, Exception, "System.InvalidCastException")
GC_DECLARE_ERROR(FormatError, Exception, "System.FormatException")

#undef GC_DECLARE_ERROR

/// Adds one to the thrown-exceptions counter.
void CountThrow() noexcept;

/// Throws E with a composite-formatted message, counting the throw.
template <typename E, typename... Args>
[[noreturn]] void Throw(std::string_view format, const Args&... args) {
    CountThrow();
    throw E(Format(format, args...));
}

/// Runs every one of `steps`, in order, whatever fails in one of them; then raises the first
/// failure, if any.
template <typename... Steps>
void RunEvery(Steps&&... steps) {
    std::exception_ptr first;
    const auto run = [&first](auto& step) {
        try {
            step();
        } catch (...) {
            if (!first) first = std::current_exception();
        }
    };
    (run(steps), ...);
    if (first) std::rethrow_exception(first);
}

/// The text of any exception as traces print it.
std::string DescribeError(const std::exception& error);

/// Dereference guard for outside or nullable references: throws the null-reference error.
template <typename P>
decltype(auto) Deref(const P& pointer, const char* what) {
    if (!pointer) Throw<NullReferenceError>("{0}: object reference not set to an instance of an object", what);
    return *pointer;
}

}  // namespace gamecore
