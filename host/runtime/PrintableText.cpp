#include "runtime/PrintableText.h"

#include <cstdint>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <ostream>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace gchost {

namespace {

/// The length of the well-formed UTF-8 sequence at the start of the text, with its code point
/// in `code`; 0 when the first byte begins none (the ranges of the Unicode standard: no
/// overlong form, no surrogate, nothing beyond U+10FFFF).
size_t Sequence(std::string_view text, uint32_t& code) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) {
        code = lead;
        return 1;
    }
    size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) length = 2;
    else if (lead == 0xE0) length = 3, low = 0xA0;
    else if (lead == 0xED) length = 3, high = 0x9F;
    else if (lead >= 0xE1 && lead <= 0xEF) length = 3;
    else if (lead == 0xF0) length = 4, low = 0x90;
    else if (lead == 0xF4) length = 4, high = 0x8F;
    else if (lead >= 0xF1 && lead <= 0xF3) length = 4;
    if (length == 0 || text.size() < length || byte(1) < low || byte(1) > high) return 0;
    code = lead & (0x7Fu >> length);
    for (size_t i = 1; i < length; ++i) {
        if (i > 1 && (byte(i) & 0xC0) != 0x80) return 0;
        code = (code << 6) | (byte(i) & 0x3Fu);
    }
    return length;
}

/// Whether the character is no printable text (see the header).
bool Unprintable(uint32_t code) {
    return code < 0x20 || (code >= 0x7F && code <= 0x9F) || code == 0x2028 || code == 0x2029 || code == 0x061C || code == 0x200E ||
           code == 0x200F || (code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069);
}

}  // namespace

std::string Printable(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    while (!utf8.empty()) {
        uint32_t code = 0;
        const size_t length = Sequence(utf8, code);
        char escape[16];
        if (length == 0) {
            std::snprintf(escape, sizeof escape, "\u2039" "0x%02X" "\u203A", static_cast<unsigned>(static_cast<unsigned char>(utf8[0])));
            out += escape;
            utf8.remove_prefix(1);
            continue;
        }
        if (Unprintable(code)) {
            std::snprintf(escape, sizeof escape, "\u2039" "U+%04X" "\u203A", static_cast<unsigned>(code));
            out += escape;
        } else {
            out.append(utf8.data(), length);
        }
        utf8.remove_prefix(length);
    }
    return out;
}

namespace {
#if defined(__SSE2__)
/// Of the sixteen bytes at `bytes`, a bit for each that is printable ASCII: as signed bytes,
/// printable ASCII is above 0x1F and below 0x7F, and every byte of 0x80 or more is below zero.
unsigned PrintableBits(const unsigned char* bytes) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
    return static_cast<unsigned>(
        _mm_movemask_epi8(_mm_and_si128(_mm_cmpgt_epi8(chunk, _mm_set1_epi8(0x1F)), _mm_cmplt_epi8(chunk, _mm_set1_epi8(0x7F)))));
}
#endif

/// The length of the JSON text's first run of printable ASCII bytes and line breaks.
size_t JsonRun(std::string_view json) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(json.data());
    size_t at = 0;
#if defined(__SSE2__)
    for (; at + 16 <= json.size(); at += 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at));
        const unsigned plain = PrintableBits(bytes + at) | static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, _mm_set1_epi8('\n'))));
        if (plain != 0xFFFF) return at + static_cast<size_t>(__builtin_ctz(~plain));
    }
#endif
    for (; at < json.size(); ++at)
        if ((bytes[at] < 0x20 || bytes[at] > 0x7E) && bytes[at] != '\n') return at;
    return at;
}
}  // namespace

std::string PrintableJson(std::string_view json) {
    std::string out;
    out.reserve(json.size());
    while (true) {
        // The line breaks are the only controls JSON text holds unescaped, between its values;
        // every other character that is not printable ASCII stands in a text (JSON's own
        // characters are ASCII).
        const size_t run = JsonRun(json);
        out.append(json.data(), run);
        json.remove_prefix(run);
        if (json.empty()) return out;
        uint32_t code = 0;
        const size_t length = Sequence(json, code);
        if (length == 0) {
            out += "\\ufffd";  // no character: the replacement character, as JSON writers write it
            json.remove_prefix(1);
            continue;
        }
        if (Unprintable(code)) {
            char escape[16];
            if (code > 0xFFFF)  // as its surrogate pair
                std::snprintf(escape, sizeof escape, "\\u%04x\\u%04x", 0xD800 + ((code - 0x10000) >> 10), 0xDC00 + ((code - 0x10000) & 0x3FF));
            else
                std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(code));
            out += escape;
        } else {
            out.append(json.data(), length);
        }
        json.remove_prefix(length);
    }
}

bool PrintableAscii(std::string_view text) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    size_t at = 0;
#if defined(__SSE2__)
    // Sixteen bytes at a time (every trace line is asked); the last bytes are asked as the
    // sixteen that end the text.
    if (text.size() >= 16) {
        for (; at + 16 <= text.size(); at += 16)
            if (PrintableBits(bytes + at) != 0xFFFF) return false;
        return at == text.size() || PrintableBits(bytes + text.size() - 16) == 0xFFFF;
    }
#endif
    for (; at < text.size(); ++at)
        if (bytes[at] < 0x20 || bytes[at] > 0x7E) return false;
    return true;
}

void WriteLine(std::ostream& out, std::string_view utf8) {
    if (PrintableAscii(utf8)) out << utf8 << '\n';
    else out << Printable(utf8) << '\n';
}

std::string Shortened(std::string_view utf8, size_t longest) {
    if (utf8.size() <= longest) return std::string(utf8);  // no more characters than bytes
    size_t cut = 0;
    for (size_t kept = 0; kept < longest && cut < utf8.size(); ++kept) {
        uint32_t code = 0;
        cut += std::max<size_t>(Sequence(utf8.substr(cut), code), 1);  // a byte that begins none is one, as it is shown
    }
    if (cut == utf8.size()) return std::string(utf8);
    return std::string(utf8.substr(0, cut)) + "...";
}

}  // namespace gchost
