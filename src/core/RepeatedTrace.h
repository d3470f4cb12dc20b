#pragma once
// Trace lines that outside input (another machine's records) can repeat as often as it
// comes, limited like the bus's dropped-record line: the first line of a site in a frame
// is written at once, the others of that frame are only counted, and the end of the frame
// writes one more line with the first one's text and their number. So a flood costs at
// most two lines a frame and site.

#include <cstddef>
#include <string_view>

#include "core/Format.h"

namespace gamecore {

namespace detail {
void TraceRepeatableArgs(const void* site, std::string_view format, const FormatArg* args, size_t count) noexcept;
}  // namespace detail

/// Traces the line of `format` under `site` (any address that names it), as said above.
template <typename... Args>
void TraceRepeatable(const void* site, std::string_view format, const Args&... args) noexcept {
    if constexpr (sizeof...(Args) == 0) {
        detail::TraceRepeatableArgs(site, format, nullptr, 0);
    } else {
        const FormatArg list[] = {FormatArg(args)...};
        detail::TraceRepeatableArgs(site, format, list, sizeof...(Args));
    }
}

/// Ends a frame of the module's update (the engine object's Update): for every site that
/// the frame held lines back from, one line "<the frame's first line> (N more like it in
/// this frame)"; then the give-backs that wait are tried again (core/Ledger.h), when any do.
/// Out of line: it runs once a frame, and the update's frequent steps are the ones worth
/// keeping inline.
[[gnu::noinline]] void EndTraceFrame() noexcept;

}  // namespace gamecore
