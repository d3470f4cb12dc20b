#pragma once
// The trace: one console line per call, composite-formatted, written through the runtime
// library's wide-text console output.

#include <string_view>

#include "core/Format.h"

namespace gamecore {

/// Writes one line (the text, then a line feed) to the console. Never throws; without a
/// console from the host the line is dropped.
void WriteLine(std::string_view text) noexcept;

template <typename... Args>
void Trace(std::string_view format, const Args&... args) noexcept {
    try {
        WriteLine(Format(format, args...));
    } catch (...) {
        WriteLine(format);  // a malformed format still leaves its text in the trace
    }
}

/// True the first time a site (any address that names it) asks in the present module
/// state, false afterwards.
bool FirstTimeAt(const void* site) noexcept;

/// Traces a line only the first time its site traces in the present module state: for
/// faults of the host that could otherwise repeat every frame.
template <typename... Args>
void TraceOnce(const void* site, std::string_view format, const Args&... args) noexcept {
    if (FirstTimeAt(site)) Trace(format, args...);
}

}  // namespace gamecore
