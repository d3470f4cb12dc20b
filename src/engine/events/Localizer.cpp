/*
 * Formats in two passes: the strict formatter takes the whole text, and only its FormatError
 * starts a scan that rebuilds the result from the beginning. With one argument "A", "{0} {9}"
 * fails the first pass and comes out as "A {9}".
 */
#include "engine/events/Localizer.h"

namespace gamecore {

std::string FormatLeniently(std::string_view text, const FormatArg* args, size_t count) {
    EnterProtectedRegion();
    try {
        return FormatArgs(text, args, count);
    } catch (const FormatError& error) {
        Trace("Localized text \"{0}\" cannot be formatted: {1}", text, DescribeError(error));
    }
    // Placeholder by placeholder: each one that cannot be formatted is kept as written.
    std::string out;
    // Scratch buffer: output joins the result only after AppendFormat returns, so anything written
    // before a throw is dropped.
    std::string piece;
    size_t at = 0;
    while (at < text.size()) {
        const char c = text[at];
        const bool doubled = at + 1 < text.size() && text[at + 1] == c;
        if (c == '}' || (c == '{' && doubled)) {  // an escape, or a lone closing brace
            out += c;
            at += doubled ? 2 : 1;
            continue;
        }
        if (c != '{') {
            out += c;
            ++at;
            continue;
        }
        const size_t close = text.find('}', at + 1);
        // With no closing brace left, the rest is copied unchanged, so a doubled opening brace in
        // it stays doubled.
        if (close == std::string_view::npos) {
            out.append(text.substr(at));
            break;
        }
        const std::string_view placeholder = text.substr(at, close - at + 1);
        piece.clear();
        EnterProtectedRegion();
        try {
            AppendFormat(piece, placeholder, args, count);
            out += piece;
        } catch (const FormatError&) {
            out.append(placeholder);
        }
        at = close + 1;
    }
    return out;
}

}  // namespace gamecore
