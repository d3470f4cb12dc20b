#pragma once
// The names of the module's enumerations. Each enumeration has a name table beside its
// declaration, written with GC_ENUM_NAMES: the enumeration's full name (the one hashed into
// method signatures) and its members in declaration order. A value's text is the name of the
// member with exactly that value; any other value (an undeclared number, a combination of
// bits that no member names) prints as its unsigned 32-bit decimal digits. No list of bit
// names is ever built.
//
//   enum class TriggerStimulus : int32_t { kNone = 0, kEntry = 1, kExit = 2 };
//   GC_ENUM_NAMES(TriggerStimulus, "TriggerStimulus", kNone, kEntry, kExit)
//
// The macro stringizes the member list, so a name can never differ from its enumerator;
// static_asserts refuse a table with an empty name or with two members of the same value.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

namespace gamecore {

struct EnumMember {
    uint32_t value;  // the member's value as an unsigned 32-bit number
    std::string_view name;
};

/// The name table of an enumeration: kFullName and kMembers. Specialised by GC_ENUM_NAMES.
template <typename E>
struct EnumNames;

/// An enumeration with a name table.
template <typename E>
concept NamedEnum = std::is_enum_v<E> && requires {
    EnumNames<E>::kFullName;
    EnumNames<E>::kMembers;
};

/// The value as the unsigned 32-bit number that its text is made from.
template <typename E>
    requires std::is_enum_v<E>
constexpr uint32_t EnumBits(E value) {
    static_assert(sizeof(E) == 4, "the module's enumerations are 32-bit");
    return static_cast<uint32_t>(static_cast<std::underlying_type_t<E>>(value));
}

/// The name of the member whose value is exactly `value`; empty when there is none.
constexpr std::string_view FindEnumName(std::span<const EnumMember> members, uint32_t value) {
    for (const EnumMember& member : members)
        if (member.value == value) return member.name;
    return {};
}

/// Appends the text of `value`: the member's name, else its unsigned decimal digits.
void AppendEnumText(std::string& out, std::span<const EnumMember> members, uint32_t value);

/// The text of an enumeration value.
template <NamedEnum E>
std::string EnumToString(E value) {
    std::string out;
    AppendEnumText(out, EnumNames<E>::kMembers, EnumBits(value));
    return out;
}

namespace detail {

constexpr bool IsNameChar(char c) {
    return c == '_' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

/// Pairs the stringized member list "kA, kB, kC" with the members' values.
template <typename E, size_t N>
constexpr std::array<EnumMember, N> MakeEnumMembers(std::string_view names, const std::array<E, N>& values) {
    std::array<EnumMember, N> members{};
    size_t at = 0;
    for (size_t i = 0; i < N; ++i) {
        while (at < names.size() && !IsNameChar(names[at])) ++at;
        size_t end = at;
        while (end < names.size() && IsNameChar(names[end])) ++end;
        members[i] = EnumMember{EnumBits(values[i]), names.substr(at, end - at)};
        at = end;
    }
    return members;
}

template <size_t N>
constexpr bool EveryMemberNamed(const std::array<EnumMember, N>& members) {
    for (const EnumMember& member : members)
        if (member.name.empty()) return false;
    return true;
}

template <size_t N>
constexpr bool ValuesDistinct(const std::array<EnumMember, N>& members) {
    for (size_t i = 0; i < N; ++i)
        for (size_t j = i + 1; j < N; ++j)
            if (members[i].value == members[j].value) return false;
    return true;
}

}  // namespace detail
}  // namespace gamecore

/// The name table of enumeration E (a qualified name, at namespace scope outside any
/// namespace): its full name and every member, in declaration order.
#define GC_ENUM_NAMES(E, FullName, ...)                                                                    \
    template <>                                                                                            \
    struct gamecore::EnumNames<E> {                                                                        \
        static constexpr const char kFullName[] = FullName;                                                \
        static constexpr auto kMembers = ::gamecore::detail::MakeEnumMembers(#__VA_ARGS__, [] {            \
            using enum E;                                                                                  \
            return std::array{__VA_ARGS__};                                                                \
        }());                                                                                              \
        static_assert(::gamecore::detail::EveryMemberNamed(kMembers), "a member of " FullName " is unnamed"); \
        static_assert(::gamecore::detail::ValuesDistinct(kMembers), "two members of " FullName " share a value"); \
    };
