/*
 * Turns XML element text into integers and finds the prefix bound to a namespace. The Read
 * functions take the parser's current value and hand it to the Parse functions, which trim spaces
 * and leave the digits and the range check to Accumulate. False means the text was missing,
 * malformed or out of range.
 */
#include "net/Notices.h"

#include <limits>

namespace xsd2cpp {

namespace {

// Strips the space character only; a tab or line break stays and makes Accumulate fail.
std::string_view TrimSpaces(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

/// Reads an optional sign and digits into `value`, digit by digit, within [low, high]; stops
/// at the first character or digit that fails, `value` holding what was read before it.
template <typename T>
bool Accumulate(std::string_view text, bool allowMinus, T low, T high, T& value) {
    value = 0;
    bool negative = false;
    size_t at = 0;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        if (text[0] == '-' && !allowMinus) return false;
        negative = text[0] == '-';
        at = 1;
    }
    for (; at < text.size(); ++at) {
        const char c = text[at];
        if (c < '0' || c > '9') return false;
        const T digit = static_cast<T>(c - '0');
        if (negative) {
            // Checked before multiplying, so the value can't overflow. With low -2147483648 and
            // value -214748364, digit 8 gives the bound -214748364 and passes, while digit 9 gives
            // -214748363 and fails.
            if (value < (low + digit) / 10) return false;
            value = static_cast<T>(value * 10 - digit);
        } else {
            if (value > (high - digit) / 10) return false;
            value = static_cast<T>(value * 10 + digit);
        }
    }
    return true;
}

}  // namespace

// A failure leaves the field at 0, since the partial value stays in the local: "12x" gives 0 here
// but 12 from ParseInt64.
bool Xsd2CppUtil::ParseInt32(std::string_view text, int32_t& field) {
    field = 0;
    int64_t value = 0;
    if (!Accumulate<int64_t>(TrimSpaces(text), true, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), value))
        return false;
    field = static_cast<int32_t>(value);
    return true;
}

bool Xsd2CppUtil::ParseInt64(std::string_view text, int64_t& field) {
    return Accumulate<int64_t>(TrimSpaces(text), true, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max(), field);
}

bool Xsd2CppUtil::ReadInt32(GameCore::XmlParser& parser, int32_t& field) {
    field = 0;
    gamecore::NullableString text = parser.GetValue();
    return text && ParseInt32(*text, field);
}

bool Xsd2CppUtil::ReadInt64(GameCore::XmlParser& parser, int64_t& field) {
    field = 0;
    gamecore::NullableString text = parser.GetValue();
    return text && ParseInt64(*text, field);
}

// The first attribute whose value equals the URI decides. "xmlns:a" gives "a"; a plain "xmlns" has
// only five characters and gives the empty text, the same as no match.
std::string Xsd2CppUtil::FindNamespacePrefix(GameCore::XmlParser& parser, std::string_view namespaceUri) {
    for (bool more = parser.FirstAttribute(); more; more = parser.NextAttribute()) {
        gamecore::NullableString value = parser.GetAttributeValue();
        if (!value || *value != namespaceUri) continue;
        gamecore::NullableString name = parser.GetAttributeName();
        constexpr size_t kDeclaration = 6;  // "xmlns:", dropped whatever it holds
        if (!name || name->size() <= kDeclaration) return std::string();
        return name->substr(kDeclaration);
    }
    return std::string();
}

}  // namespace xsd2cpp
