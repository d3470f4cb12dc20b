/*
 * Turns values into text and expands composite format strings. AppendFormat copies literal runs to
 * the output and passes each placeholder's argument to FormatArg::AppendTo, which chooses a path
 * by the argument's kind. Numbers with a specifier go through ParseSpecifier and then
 * FormatInteger or FormatFloating, which build on the small text helpers before them. Output goes
 * straight into the caller's string, and alignment is applied afterwards by measuring what the
 * argument added. Malformed input ends in Fail, which throws.
 */
#include "core/Format.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/Errors.h"
#include "core/Object.h"

namespace gamecore {
namespace {

// Format errors are raised without formatting: their texts hold braces themselves.
[[noreturn]] void Fail(const std::string& message) {
    CountThrow();
    throw FormatError("input string was not in a correct format: " + message);
}

// printf's "%.*g" in the platform's shape: upper-case exponent mark, at least two digits.
std::string GeneralText(double value, int precision) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    // Negative zero also compares equal to 0, so it prints as "0" and not as printf's "-0".
    if (value == 0) return "0";
    char buffer[64];
    // %G drops trailing zeros and changes to exponent form once the number needs more digits than
    // the precision: with 7 digits, 12345678 becomes "1.234568E+07".
    std::snprintf(buffer, sizeof buffer, "%.*G", precision, value);
    return buffer;
}

std::string FixedText(double value, int decimals) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    std::string text = buffer;
    // "-0.00" prints as "0.00".
    if (text[0] == '-' && text.find_first_not_of("-0.") == std::string::npos) text.erase(0, 1);
    return text;
}

// Puts a comma wherever a multiple of three integral digits remains; the sign and the fraction are
// copied as they are. "-1234567.50" has 6 digits left after the 1 and 3 after the 4, so it becomes
// "-1,234,567.50".
std::string GroupThousands(const std::string& fixed) {
    size_t start = fixed[0] == '-' ? 1 : 0;
    size_t point = fixed.find('.');
    size_t end = point == std::string::npos ? fixed.size() : point;
    std::string out = fixed.substr(0, start);
    for (size_t i = start; i < end; ++i) {
        out += fixed[i];
        size_t remaining = end - i - 1;
        if (remaining > 0 && remaining % 3 == 0) out += ',';
    }
    out += fixed.substr(end);
    return out;
}

/// Puts zeros before the text until it is `width` characters long.
void ZeroPad(std::string& text, int width) {
    // The sign test must come first: an absent precision is -1, which would turn into a huge size
    // in the cast.
    if (width > 0 && text.size() < static_cast<size_t>(width)) text.insert(0, static_cast<size_t>(width) - text.size(), '0');
}

// printf writes at least two exponent digits and this form wants at least three, so the exponent
// is cut off, padded and joined again: 1234.5 with 2 decimals goes from "1.23e+03" to "1.23E+003".
std::string ExponentText(double value, int decimals, bool upper) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*e", decimals, value);
    std::string text = buffer;
    size_t e = text.find('e');
    std::string mantissa = text.substr(0, e);
    // printf writes a sign after the 'e' even for positive exponents, so the digits start two
    // places after it.
    char sign = text[e + 1];
    std::string digits = text.substr(e + 2);
    ZeroPad(digits, 3);
    return mantissa + (upper ? 'E' : 'e') + sign + digits;
}

// Custom patterns of '0', '#' and one '.': "00", "000", "0.00", "#.##".
std::string CustomText(double value, std::string_view pattern) {
    // Without a point, substr(0, npos) takes the whole pattern as the integral part and the
    // fraction stays empty.
    size_t point = pattern.find('.');
    std::string_view integral = pattern.substr(0, point);
    std::string_view fraction = point == std::string_view::npos ? std::string_view() : pattern.substr(point + 1);
    int minIntegral = 0;
    for (char c : integral) minIntegral += c == '0';
    // The fraction's length sets the rounding, and its zeros set how many decimals must stay.
    // "0.0#" gives at most 2 and at least 1, so 1.5 goes from "1.50" to "1.5" and 2 from "2.00" to
    // "2.0".
    int maxDecimals = static_cast<int>(fraction.size());
    int minDecimals = 0;
    for (char c : fraction) minDecimals += c == '0';
    // The magnitude is formatted without its sign, so that padding goes between sign and digits:
    // -5 with "000" gives "-005".
    std::string text = FixedText(std::fabs(value), maxDecimals);
    // The minus is kept only when a nonzero digit survives rounding: -0.001 with "0.00" gives
    // "0.00".
    bool negative = value < 0 && text.find_first_not_of("0.") != std::string::npos;
    size_t dot = text.find('.');
    std::string whole = text.substr(0, dot);
    std::string decimals = dot == std::string::npos ? "" : text.substr(dot + 1);
    while (static_cast<int>(decimals.size()) > minDecimals && !decimals.empty() && decimals.back() == '0') decimals.pop_back();
    // A pattern without an integral '0' shows no leading zero: 0.5 with "#.##" gives ".5".
    if (whole == "0" && minIntegral == 0) whole.clear();
    ZeroPad(whole, minIntegral);
    std::string out = negative ? "-" : "";
    out += whole;
    if (!decimals.empty()) out += "." + decimals;
    // Zero with "#.##" loses both its whole part and its decimals, and still has to print
    // something.
    if (out.empty() || out == "-") return "0";
    return out;
}

struct Specifier {
    char letter = 0;     // 0 for no standard specifier
    int precision = -1;  // -1 when absent
    bool custom = false;
    // A view of the characters given to ParseSpecifier, so a Specifier must not outlive them.
    // CustomText reads it as the pattern, and the error texts quote it.
    std::string_view text;
};

// A letter alone or with one or two digits is a standard specifier: "N2" gives letter 'N' and
// precision 2, "X" leaves the precision at -1. Other non-empty text, such as "0.00", is taken as a
// custom pattern.
Specifier ParseSpecifier(std::string_view specifier) {
    Specifier result;
    result.text = specifier;
    if (specifier.empty()) return result;
    if (std::isalpha(static_cast<unsigned char>(specifier[0])) &&
        (specifier.size() == 1 || specifier.substr(1).find_first_not_of("0123456789") == std::string_view::npos) &&
        specifier.size() <= 3) {
        result.letter = specifier[0];
        // atoi needs a terminating NUL, which a view into the format string doesn't have, so the
        // digits are copied first.
        if (specifier.size() > 1) result.precision = std::atoi(std::string(specifier.substr(1)).c_str());
        return result;
    }
    result.custom = true;
    return result;
}

// Takes sign and magnitude apart, so that the lowest 64-bit value, whose magnitude doesn't fit a
// signed integer, needs no special case. `bytes` is the width of the original integer type and
// matters only for hexadecimal.
std::string FormatInteger(bool negative, uint64_t magnitude, int bytes, const Specifier& specifier) {
    std::string digits = std::to_string(magnitude);
    const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(specifier.letter)));
    switch (upper) {
        case 0:
        case 'G':
        case 'R':
            return (negative ? "-" : "") + digits;
        case 'D': {
            // Only the digits count towards the precision, and the sign is added after padding: -5
            // with "D3" gives "-005".
            ZeroPad(digits, specifier.precision);
            return (negative ? "-" : "") + digits;
        }
        case 'X': {
            // Hexadecimal shows the two's complement of a negative value, as the platform does.
            char buffer[32];
            uint64_t bits = negative ? (~magnitude + 1) : magnitude;
            // Cuts the 64-bit pattern to the argument's own width: a 4-byte -1 prints as FFFFFFFF,
            // not as sixteen F's. Eight bytes must skip this, because a shift by 64 is undefined.
            if (bytes < 8) bits &= (uint64_t{1} << (8 * bytes)) - 1;
            std::snprintf(buffer, sizeof buffer, specifier.letter == 'x' ? "%llx" : "%llX", static_cast<unsigned long long>(bits));
            std::string hex = buffer;
            ZeroPad(hex, specifier.precision);
            return hex;
        }
        default:
            return std::string();  // the caller formats other specifiers as floating point

    }
}

// `generalPrecision` is the number of significant digits used when the specifier sets none:
// AppendTo passes 7 for singles, 15 for doubles and for integers formatted here.
std::string FormatFloating(double value, const Specifier& specifier, int generalPrecision) {
    if (specifier.custom) return CustomText(value, specifier.text);
    const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(specifier.letter)));
    switch (upper) {
        case 0:
        case 'R':
            return GeneralText(value, generalPrecision);
        case 'G':
            // "G0" counts as no precision, unlike "F0" or "N0" below, where zero decimals is a
            // real request.
            return GeneralText(value, specifier.precision > 0 ? specifier.precision : generalPrecision);
        case 'F':
            return FixedText(value, specifier.precision >= 0 ? specifier.precision : 2);
        case 'N':
            return GroupThousands(FixedText(value, specifier.precision >= 0 ? specifier.precision : 2));
        case 'E':
            return ExponentText(value, specifier.precision >= 0 ? specifier.precision : 6, specifier.letter == 'E');
        case 'P':
            // The value is scaled before rounding, so the decimals apply to the percentage: 0.1234
            // gives "12.34 %".
            return GroupThousands(FixedText(value * 100.0, specifier.precision >= 0 ? specifier.precision : 2)) + " %";
        case 'C': {
            std::string money = "$";
            money += GroupThousands(FixedText(value, specifier.precision >= 0 ? specifier.precision : 2));
            return money;
        }
        case 'D':
        case 'X':
            // Integers with these letters are handled by FormatInteger, so only singles and
            // doubles get here. Fail doesn't return, so the case needs no break.
            Fail("specifier '" + std::string(specifier.text) + "' needs an integral value");
        default:
            Fail("unknown specifier '" + std::string(specifier.text) + "'");
    }
}

std::string FormatSpan(int64_t ticks) {
    // Constant form: [-][d.]hh:mm:ss[.fffffff]
    bool negative = ticks < 0;
    // Negating in unsigned arithmetic also works for the lowest int64_t, where negating the signed
    // value would overflow.
    uint64_t magnitude = negative ? (~static_cast<uint64_t>(ticks) + 1) : static_cast<uint64_t>(ticks);
    uint64_t days = magnitude / TimeSpan::kTicksPerDay;
    // Each unit is the total count of that unit, reduced by the size of the next larger one; days
    // have no larger unit and aren't reduced.
    uint64_t hours = magnitude / TimeSpan::kTicksPerHour % 24;
    uint64_t minutes = magnitude / TimeSpan::kTicksPerMinute % 60;
    uint64_t seconds = magnitude / TimeSpan::kTicksPerSecond % 60;
    uint64_t fraction = magnitude % TimeSpan::kTicksPerSecond;
    char buffer[64];
    int n = 0;
    if (days > 0)
        n = std::snprintf(buffer, sizeof buffer, "%s%llu.%02llu:%02llu:%02llu", negative ? "-" : "", static_cast<unsigned long long>(days),
                          static_cast<unsigned long long>(hours), static_cast<unsigned long long>(minutes), static_cast<unsigned long long>(seconds));
    else
        n = std::snprintf(buffer, sizeof buffer, "%s%02llu:%02llu:%02llu", negative ? "-" : "", static_cast<unsigned long long>(hours),
                          static_cast<unsigned long long>(minutes), static_cast<unsigned long long>(seconds));
    // `n` is the length written so far, so the fraction overwrites the terminating NUL. Its
    // leading zeros carry value: 5 ticks past a whole second print as ".0000005".
    if (fraction > 0) std::snprintf(buffer + n, sizeof buffer - n, ".%07llu", static_cast<unsigned long long>(fraction));
    return buffer;
}

}  // namespace

// Widening to double exposes digits a float never held: 0.1f would show as 0.100000001490116 with
// 15 digits, while 7 digits give "0.1".
std::string SingleToString(float value) { return GeneralText(value, 7); }
std::string DoubleToString(double value) { return GeneralText(value, 15); }

// An object that keeps its text is appended from that view without building a string; an empty
// view falls back to ToString. The constructors set the object kind only for a non-null pointer,
// so object_ can be used directly.
void FormatArg::AppendObject(std::string& out) const {
    std::string_view kept = object_->KeptText();
    if (!kept.empty()) out += kept;
    else out += object_->ToString();
}

void FormatArg::AppendTo(std::string& out, std::string_view specifierText) const {
    if (kind_ == Kind::Enum) {  // an enumeration's text ignores the specifier
        AppendEnumText(out, members_, static_cast<uint32_t>(unsigned_));
        return;
    }
    // Plain integers append without a temporary.
    if (specifierText.empty() && (kind_ == Kind::Signed || kind_ == Kind::Unsigned)) {
        // The longest 64-bit values take 20 characters, sign included, so to_chars can't run out
        // of room and its error code isn't checked. It writes no NUL, hence the append up to
        // result.ptr.
        char digits[24];
        switch (kind_) {
            case Kind::Signed: {
                auto result = std::to_chars(digits, digits + sizeof digits, signed_);
                out.append(digits, result.ptr);
                return;
            }
            case Kind::Unsigned: {
                auto result = std::to_chars(digits, digits + sizeof digits, unsigned_);
                out.append(digits, result.ptr);
                return;
            }
            default:
                break;
        }
    }
    // From here on only the numeric kinds use the parsed specifier; booleans, characters, texts,
    // objects and time spans ignore it.
    const Specifier specifier = ParseSpecifier(specifierText);
    switch (kind_) {
        case Kind::Null:
        case Kind::Enum:  // appended above
            return;
        case Kind::Boolean:
            out += signed_ ? "True" : "False";
            return;
        case Kind::Char:
            out += static_cast<char>(signed_);
            return;
        case Kind::Text:
            out += text_;
            return;
        case Kind::Object:
            AppendObject(out);
            return;
        case Kind::Span:
            out += FormatSpan(signed_);
            return;
        case Kind::Single:
            out += FormatFloating(double_, specifier, 7);
            return;
        case Kind::Double:
            out += FormatFloating(double_, specifier, 15);
            return;
        case Kind::Signed:
        case Kind::Unsigned: {
            bool negative = kind_ == Kind::Signed && signed_ < 0;
            uint64_t magnitude = kind_ == Kind::Unsigned ? unsigned_
                                 : negative              ? (~static_cast<uint64_t>(signed_) + 1)
                                                         : static_cast<uint64_t>(signed_);
            const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(specifier.letter)));
            // These letters stay in integer arithmetic and keep every digit of a 64-bit value. The
            // other letters and custom patterns go through a double.
            if (!specifier.custom && (upper == 0 || upper == 'G' || upper == 'R' || upper == 'D' || upper == 'X')) {
                out += FormatInteger(negative, magnitude, width_, specifier);
                return;
            }
            double value = kind_ == Kind::Unsigned ? static_cast<double>(unsigned_) : static_cast<double>(signed_);
            Specifier integral = specifier;
            // Fills in the two decimals that FormatFloating would also choose: 1234 with "N" gives
            // "1,234.00". 'E' is left out because its default there is six.
            if (!specifier.custom && upper != 'E' && specifier.precision < 0 && (upper == 'N' || upper == 'F' || upper == 'P' || upper == 'C'))
                integral.precision = 2;
            out += FormatFloating(value, integral, 15);
            return;
        }
    }
}

std::string FormatArgs(std::string_view format, const FormatArg* args, size_t count) {
    std::string out;
    // Room for 16 characters per argument is only a guess that saves reallocations; the string
    // still grows when needed.
    out.reserve(format.size() + 16 * count);
    AppendFormat(out, format, args, count);
    return out;
}

// Each turn of the loop handles one piece: literal text up to an escape, or a literal run with the
// "{{" or placeholder that follows it. `p` is at the first character not yet consumed at the start
// of each turn.
void AppendFormat(std::string& out, std::string_view format, const FormatArg* args, size_t count) {
    const char* const begin = format.data();
    const char* const end = begin + format.size();
    const char* p = begin;
    auto position = [&](const char* at) { return std::to_string(at - begin); };
    while (p < end) {
        // The literal run up to the next '{', which may hold "}}" escapes (or a stray '}').
        const char* open = static_cast<const char*>(std::memchr(p, '{', static_cast<size_t>(end - p)));
        const char* stop = open != nullptr ? open : end;
        if (const char* brace = static_cast<const char*>(std::memchr(p, '}', static_cast<size_t>(stop - p)))) {
            out.append(p, brace);
            // The bounds test comes first because the format is a view and needn't have a
            // character after its end.
            if (brace + 1 < end && brace[1] == '}') {
                out += '}';
                p = brace + 2;
                // The run may hold more escapes, so the scan starts again after this one: "a}}b}}"
                // appends "a", "}", "b", "}" in two turns.
                continue;
            }
            Fail("stray '}' at " + position(brace));
        }
        out.append(p, stop);
        // With no '{' left, the run just appended was the rest of the format.
        if (open == nullptr) return;
        p = open;
        if (p + 1 < end && p[1] == '{') {
            out += '{';
            p += 2;
            continue;
        }
        // "{n}": the placeholder of nearly every format.
        if (p + 2 < end && p[1] >= '0' && p[1] <= '9' && p[2] == '}') {
            const size_t index = static_cast<size_t>(p[1] - '0');
            if (index >= count) Fail("index " + std::to_string(index) + " is beyond the " + std::to_string(count) + " arguments");
            args[index].AppendTo(out, std::string_view());
            p += 3;
            continue;
        }
        // The first '}' closes the placeholder, so a specifier can't contain one.
        const char* close = static_cast<const char*>(std::memchr(p, '}', static_cast<size_t>(end - p)));
        if (close == nullptr) Fail("unclosed '{' at " + position(p));
        std::string_view item(p + 1, static_cast<size_t>(close - p - 1));
        // The colon is split off before the comma, so a comma after it belongs to the specifier.
        // "{0,-8:F2}" gives index "0", alignment "-8" and specifier "F2".
        size_t colon = item.find(':');
        std::string_view head = item.substr(0, colon);
        std::string_view specifier = colon == std::string_view::npos ? std::string_view() : item.substr(colon + 1);
        size_t comma = head.find(',');
        std::string_view indexText = head.substr(0, comma);
        std::string_view alignText = comma == std::string_view::npos ? std::string_view() : head.substr(comma + 1);
        while (!indexText.empty() && indexText.back() == ' ') indexText.remove_suffix(1);
        // At most six digits, and digits only, so the from_chars below can neither fail nor
        // overflow and its result isn't checked.
        if (indexText.empty() || indexText.size() > 6 || indexText.find_first_not_of("0123456789") != std::string_view::npos)
            Fail("bad placeholder '" + std::string(item) + "'");
        size_t index = 0;
        std::from_chars(indexText.data(), indexText.data() + indexText.size(), index);
        if (index >= count) Fail("index " + std::to_string(index) + " is beyond the " + std::to_string(count) + " arguments");
        long alignment = 0;
        if (!alignText.empty()) {
            // Leading blanks and a '+' sign are accepted, as strtol accepts them.
            std::string_view a = alignText;
            while (!a.empty() && std::isspace(static_cast<unsigned char>(a.front()))) a.remove_prefix(1);
            // from_chars accepts a '-' but not a '+', so the plus is removed by hand.
            if (!a.empty() && a.front() == '+') a.remove_prefix(1);
            auto [rest, error] = std::from_chars(a.data(), a.data() + a.size(), alignment);
            if (error != std::errc() || rest == a.data() || alignment > 10000 || alignment < -10000)
                Fail("bad alignment '" + std::string(alignText) + "'");
        }
        // `out` may already hold earlier text, so the argument's length is the growth from here,
        // in bytes.
        const size_t start = out.size();
        args[index].AppendTo(out, specifier);
        const size_t length = out.size() - start;
        const size_t width = static_cast<size_t>(alignment < 0 ? -alignment : alignment);
        // Text longer than the width is kept whole. A positive alignment pads on the left and a
        // negative one on the right: 42 gives "   42" with 5 and "42   " with -5.
        if (length < width) {
            if (alignment > 0) out.insert(start, width - length, ' ');
            else out.append(width - length, ' ');
        }
        p = close + 1;
    }
}

}  // namespace gamecore
