#pragma once
// The trace: one console line per call, composite-formatted, written through the runtime
// library's wide-text console output.

#include <string_view>

#include "core/Format.h"

namespace gamecore {

/// Writes one line (the text, then a line feed) to the console. Never throws; without a
/// console from the host the line is dropped.
void WriteLine(std::string_view text) noexcept;

/// Formats one line into a buffer that is kept between lines and writes it. Never throws:
/// a malformed format leaves its own text in the trace. Without a console nothing is
/// formatted.
void TraceArgs(std::string_view format, const FormatArg* args, size_t count) noexcept;

template <typename... Args>
void Trace(std::string_view format, const Args&... args) noexcept {
    if constexpr (sizeof...(Args) == 0) {
        TraceArgs(format, nullptr, 0);
    } else {
        const FormatArg list[] = {FormatArg(args)...};
        TraceArgs(format, list, sizeof...(Args));
    }
}

}  // namespace gamecore
