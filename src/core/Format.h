#pragma once
// Composite formatting: "{index[,alignment][:format]}" with "{{" and "}}" as escapes, and
// the standard numeric format specifiers (C, D, E, F, G, N, P, R, X) plus simple custom
// patterns of '0', '#' and '.'. Singles print with up to 7 significant digits, doubles with
// 15, booleans as "True"/"False", a null reference or null text as the empty text. An
// enumeration with a name table prints its member's name, else its unsigned 32-bit digits,
// whatever the format specifier (core/EnumName.h); one without prints as its number.

#include <concepts>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "core/EnumName.h"
#include "core/Object.h"
#include "core/TimeSpan.h"

namespace gamecore {

/// One argument of a composite format, borrowed for the duration of the call.
class FormatArg {
public:
    enum class Kind { Null, Signed, Unsigned, Single, Double, Boolean, Char, Text, Span, Object, Enum };

    FormatArg(std::nullptr_t) {}
    FormatArg(bool value) : kind_(Kind::Boolean), signed_(value ? 1 : 0) {}
    FormatArg(char value) : kind_(Kind::Char), signed_(static_cast<unsigned char>(value)) {}
    template <std::signed_integral T>
    FormatArg(T value) : kind_(Kind::Signed), width_(sizeof(T)), signed_(value) {}
    template <std::unsigned_integral T>
        requires(!std::same_as<T, bool>)
    FormatArg(T value) : kind_(Kind::Unsigned), width_(sizeof(T)), unsigned_(value) {}
    template <typename E>
        requires std::is_enum_v<E> && (!NamedEnum<E>)
    FormatArg(E value) : FormatArg(static_cast<std::underlying_type_t<E>>(value)) {}
    template <NamedEnum E>
    FormatArg(E value) : kind_(Kind::Enum), unsigned_(EnumBits(value)), members_(EnumNames<E>::kMembers) {}
    FormatArg(float value) : kind_(Kind::Single), double_(value) {}
    FormatArg(double value) : kind_(Kind::Double), double_(value) {}
    FormatArg(const char* text) : kind_(text ? Kind::Text : Kind::Null), text_(text ? text : "") {}
    FormatArg(std::string_view text) : kind_(Kind::Text), text_(text) {}
    FormatArg(const std::string& text) : kind_(Kind::Text), text_(text) {}
    FormatArg(const std::optional<std::string>& text) : kind_(text ? Kind::Text : Kind::Null), text_(text ? std::string_view(*text) : "") {}
    FormatArg(TimeSpan span) : kind_(Kind::Span), signed_(span.Ticks()) {}
    FormatArg(const Object* object) : kind_(object ? Kind::Object : Kind::Null), object_(object) {}
    template <typename T>
        requires std::is_base_of_v<Object, T>
    FormatArg(const std::shared_ptr<T>& object) : FormatArg(static_cast<const Object*>(object.get())) {}
    /// Another kind of shared reference to an object (one whose get() gives the object).
    template <typename P>
        requires requires(const P& pointer) {
            { pointer.get() } -> std::convertible_to<const Object*>;
        }
    FormatArg(const P& pointer) : FormatArg(static_cast<const Object*>(pointer.get())) {}

    /// Appends the argument formatted with the given specifier (may be empty).
    void AppendTo(std::string& out, std::string_view specifier) const;
    /// The argument's text when it is a text, or an object that keeps its text; otherwise
    /// nothing (format it with AppendTo).
    [[nodiscard]] bool ViewText(std::string_view& text) const {
        if (kind_ == Kind::Text) {
            text = text_;
            return true;
        }
        if (kind_ == Kind::Object) {
            text = object_->KeptText();
            return !text.empty();
        }
        return false;
    }

private:
    void AppendObject(std::string& out) const;

    Kind kind_ = Kind::Null;
    int width_ = 8;  // bytes of an integer argument
    int64_t signed_ = 0;
    uint64_t unsigned_ = 0;
    double double_ = 0;
    std::string_view text_;
    const Object* object_ = nullptr;
    std::span<const EnumMember> members_;  // the name table of an enumeration argument
};

/// Formats with the arguments given as a span. Throws the format error for a malformed
/// format or a placeholder index beyond the arguments.
std::string FormatArgs(std::string_view format, const FormatArg* args, size_t count);
/// The same, appended to `out` (which keeps what was appended before an error).
void AppendFormat(std::string& out, std::string_view format, const FormatArg* args, size_t count);

template <typename... Args>
std::string Format(std::string_view format, const Args&... args) {
    if constexpr (sizeof...(Args) == 0) {
        return FormatArgs(format, nullptr, 0);
    } else {
        const FormatArg list[] = {FormatArg(args)...};
        return FormatArgs(format, list, sizeof...(Args));
    }
}

/// Text of a Single as the module prints it ("G7"), and of a Double ("G15").
std::string SingleToString(float value);
std::string DoubleToString(double value);

}  // namespace gamecore
