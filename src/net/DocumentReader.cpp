/*
 * Turns element text into typed values, searches an element's attributes and walks a parsed
 * document to hold it to its limits. The number and boolean readers go through ReadText, which
 * clears the field, fetches the text and calls the matching Parse function. GC_XSD_VALUE discards
 * a reader's result, so whatever a failed parse leaves in the field is what the record keeps.
 * WithinBounds runs before ReadRoot reads a field, so a refused document leaves its record
 * unfilled.
 */
#include "net/DocumentReader.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "core/Trace.h"

namespace xsd2cpp {

namespace {

// Drops only ' ', so a tab or line break at either end stays and makes the value parsers fail. The
// result still points into the caller's characters.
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
        // Negative numbers are built downward, as the lowest value has no positive counterpart in
        // T. The test comes before the multiplication so that T cannot overflow: with low
        // -2147483648 and value -214748364, digit 8 gives the bound -214748364 and passes, digit 9
        // gives -214748363 and fails.
        if (negative) {
            if (value < (low + digit) / 10) return false;
            value = static_cast<T>(value * 10 - digit);
        } else {
            // The mirrored test: with high 4294967295 and value 429496729, digit 5 passes, while 6
            // lowers the bound to 429496728 and fails.
            if (value > (high - digit) / 10) return false;
            value = static_cast<T>(value * 10 + digit);
        }
    }
    return true;
}

/// A value reader on the element's text: the field at its fallback when there is none.
template <typename T>
bool ReadText(GameCore::XmlParser& parser, T& field, bool (*parse)(std::string_view, T&)) {
    // Cleared before the text is fetched, so an element without text ends at zero even where the
    // record declares another default; a missing element never gets here.
    field = T{};
    const gamecore::NullableString text = parser.GetValue();
    return text && parse(*text, field);
}

// Folds A to Z only, whatever the locale. The lengths are compared first so that b[i] stays in
// range.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

}  // namespace

// ---- values ----

bool Xsd2CppUtil::ParseBoolean(std::string_view text, bool& field) {
    field = false;
    text = TrimSpaces(text);
    // The result tells whether the text was valid, the field what it said: "False" returns true
    // with the field false.
    if (EqualsIgnoringCase(text, "True")) return field = true;
    return EqualsIgnoringCase(text, "False");
}

bool Xsd2CppUtil::ParseInt32(std::string_view text, int32_t& field) {
    field = 0;
    int64_t value = 0;
    // Accumulates in a local, so a failure leaves the field at 0: "12x" gives 0 here but leaves 12
    // in ParseInt64.
    if (!Accumulate<int64_t>(TrimSpaces(text), true, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), value))
        return false;
    field = static_cast<int32_t>(value);
    return true;
}

bool Xsd2CppUtil::ParseUInt32(std::string_view text, uint32_t& field) {
    field = 0;
    int64_t value = 0;
    if (!Accumulate<int64_t>(TrimSpaces(text), false, 0, std::numeric_limits<uint32_t>::max(), value)) return false;
    field = static_cast<uint32_t>(value);
    return true;
}

bool Xsd2CppUtil::ParseInt64(std::string_view text, int64_t& field) {
    return Accumulate<int64_t>(TrimSpaces(text), true, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max(), field);
}

bool Xsd2CppUtil::ParseSingle(std::string_view text, float& field) {
    // The largest single-precision magnitude accepted: two steps below the largest finite one.
    constexpr double kLimit = 3.4028230607370965e38;
    field = 0;
    text = TrimSpaces(text);
    // from_chars takes no leading plus, so one is dropped; the test of the next character keeps
    // "+-5" from being read as -5.
    if (text.size() > 1 && text[0] == '+' && text[1] != '-' && text[1] != '+') text.remove_prefix(1);
    double value = 0;
    // Read as a double so that the range is judged before narrowing: 1e39 parses here and then
    // fails the limit.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return false;
    if (value < -kLimit || value > kLimit) return false;
    field = static_cast<float>(value);
    return true;
}

bool Xsd2CppUtil::ReadBoolean(GameCore::XmlParser& parser, bool& field) { return ReadText(parser, field, &ParseBoolean); }
bool Xsd2CppUtil::ReadInt32(GameCore::XmlParser& parser, int32_t& field) { return ReadText(parser, field, &ParseInt32); }
bool Xsd2CppUtil::ReadUInt32(GameCore::XmlParser& parser, uint32_t& field) { return ReadText(parser, field, &ParseUInt32); }
bool Xsd2CppUtil::ReadInt64(GameCore::XmlParser& parser, int64_t& field) { return ReadText(parser, field, &ParseInt64); }
bool Xsd2CppUtil::ReadSingle(GameCore::XmlParser& parser, float& field) { return ReadText(parser, field, &ParseSingle); }

bool Xsd2CppUtil::ReadString(GameCore::XmlParser& parser, gamecore::NullableString& field) {
    field = parser.GetValue();
    return field.has_value();
}

// ---- attributes ----

bool Xsd2CppUtil::IsNotNil(GameCore::XmlParser& parser) {
    for (bool more = parser.FirstAttribute(); more; more = parser.NextAttribute()) {
        const gamecore::NullableString name = parser.GetAttributeName();
        if (name && *name == "i:nil") return false;
    }
    return true;
}

std::string Xsd2CppUtil::FindNamespacePrefix(GameCore::XmlParser& parser, std::string_view namespaceUri) {
    for (bool more = parser.FirstAttribute(); more; more = parser.NextAttribute()) {
        gamecore::NullableString value = parser.GetAttributeValue();
        if (!value || *value != namespaceUri) continue;
        gamecore::NullableString name = parser.GetAttributeName();
        constexpr size_t kDeclaration = 6;  // "xmlns:", dropped whatever it holds
        // The default declaration "xmlns" has 5 characters and gives an empty prefix; "xmlns:a"
        // has 7 and gives "a".
        if (!name || name->size() <= kDeclaration) return std::string();
        return name->substr(kDeclaration);
    }
    return std::string();
}

// ---- bounds ----

bool DocumentReader::WithinBounds(GameCore::XmlParser& parser, int elements) {
    // The start element is level 1 and already included in `elements` by ReadRoot's search.
    int depth = 1;
    for (;;) {
        if (parser.FirstChild()) {
            if (++depth > kMaxDepth || ++elements > kMaxElements) return false;
            continue;
        }
        parser.Parent();  // back from the descent that found nothing
        for (;;) {
            // Tested before NextChild, so the walk does not run on into the start element's own
            // siblings.
            if (depth == 1) return true;
            if (parser.NextChild()) {
                if (++elements > kMaxElements) return false;
                break;
            }
            parser.Parent();
            --depth;
        }
    }
}

bool DocumentReader::Refuse(std::string_view rootName) {
    gamecore::Trace("The server's {0} document is refused: it has more than {1} levels or {2} elements", rootName, kMaxDepth,
                    kMaxElements);
    return false;
}

bool DocumentReader::RefuseLength(std::string_view rootName) {
    gamecore::Trace("The server's {0} document is refused: it is longer than {1} characters", rootName, kMaxBytes);
    return false;
}

}  // namespace xsd2cpp
