#pragma once
// The trace: one console line per call, composite-formatted, written through the runtime
// library's wide-text console output.
//
// A format written in the code is read when the module is compiled: a format made only of
// text and "{n}" placeholders is then written part by part, with no parsing at run time.
// Any other format (and a format that is not a literal) goes through the full composite
// formatting.

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/Format.h"
#include "core/Runtime.h"

namespace gamecore {

/// A trace format known when the module is compiled, with its parts found then.
class TraceFormat {
public:
    struct Part {
        uint16_t start;   // a text part: its place in the format
        uint16_t length;  // and its length
        int16_t arg;      // a "{n}" placeholder: n; a text part: -1
    };
    static constexpr size_t kMaxParts = 8;

    template <size_t N>
    consteval TraceFormat(const char (&text)[N]) : text_(text, N - 1) {  // NOLINT: a literal converts
        size_t i = 0;
        size_t literal = 0;
        while (i < N - 1) {
            const char c = text[i];
            if (c == '}') return;  // an escape or a stray brace: the full formatting
            if (c != '{') {
                ++i;
                continue;
            }
            if (i + 2 >= N - 1 || text[i + 1] < '0' || text[i + 1] > '9' || text[i + 2] != '}') return;
            if (i > literal && !Add(literal, i - literal, -1)) return;
            if (!Add(0, 0, static_cast<int16_t>(text[i + 1] - '0'))) return;
            i += 3;
            literal = i;
        }
        if (N - 1 > literal && !Add(literal, N - 1 - literal, -1)) return;
        simple_ = N - 1 < 0xFFFF;
        firstOnly_ = true;
        for (size_t p = 0; p < count_; ++p) firstOnly_ = firstOnly_ && parts_[p].arg <= 0;
        firstOnly_ = simple_ && firstOnly_;
    }

    [[nodiscard]] std::string_view Text() const { return text_; }
    /// Whether the format is made only of text and "{n}" placeholders.
    [[nodiscard]] bool Simple() const { return simple_; }
    /// Whether the format is simple and its placeholders (if any) all name the first argument.
    [[nodiscard]] bool FirstArgumentOnly() const { return firstOnly_; }
    [[nodiscard]] size_t PartCount() const { return count_; }
    [[nodiscard]] const Part& PartAt(size_t i) const { return parts_[i]; }

private:
    consteval bool Add(size_t start, size_t length, int16_t arg) {
        if (count_ == kMaxParts) return false;
        parts_[count_++] = Part{static_cast<uint16_t>(start), static_cast<uint16_t>(length), arg};
        return true;
    }

    std::string_view text_;
    Part parts_[kMaxParts] = {};
    uint8_t count_ = 0;
    bool simple_ = false;
    bool firstOnly_ = false;
};

/// Writes one line (the text, then a line feed) to the console. Never throws; without a
/// console from the host the line is dropped.
void WriteLine(std::string_view text) noexcept;

/// Formats one line into a buffer that is kept between lines and writes it. Never throws:
/// a malformed format leaves its own text in the trace. Without a console nothing is
/// formatted.
void TraceArgs(const TraceFormat& format, const FormatArg* args, size_t count) noexcept;
void TraceArgs(std::string_view format, const FormatArg* args, size_t count) noexcept;

template <typename... Args>
void Trace(const TraceFormat& format, const Args&... args) noexcept {
    if constexpr (sizeof...(Args) == 0) {
        TraceArgs(format, nullptr, 0);
    } else {
        const FormatArg list[] = {FormatArg(args)...};
        TraceArgs(format, list, sizeof...(Args));
    }
}

/// A format made at run time.
template <typename S, typename... Args>
    requires(!std::is_array_v<S> && std::is_convertible_v<const S&, std::string_view>)
void Trace(const S& format, const Args&... args) noexcept {
    if constexpr (sizeof...(Args) == 0) {
        TraceArgs(std::string_view(format), nullptr, 0);
    } else {
        const FormatArg list[] = {FormatArg(args)...};
        TraceArgs(std::string_view(format), list, sizeof...(Args));
    }
}

/// A line that one object writes again and again (a workflow element's "executing" and
/// "closing" lines). The first time, it is written straight from the format and the object's
/// text, as any simple line; from the second time on it is kept in the console's characters
/// and written from there. So an object that writes its line once never keeps it.
struct KeptLine {
    const char* format = nullptr;   // the format `chars` was made from, while the line is kept
    const char* written = nullptr;  // the format of a line written once and not kept yet
    std::vector<uint16_t> chars;
};

extern uint64_t g_bindingGeneration;  // core/EngineBinding.h

namespace detail {
/// The runtime library's console output, as resolved for the binding of
/// g_consoleGeneration (0: not resolved); ResolveConsole resolves it again.
extern GcPrintWCharArrayFn g_console;
extern uint64_t g_consoleGeneration;
[[gnu::cold]] GcPrintWCharArrayFn ResolveConsole() noexcept;
/// The console, or null without one; resolved again whenever the binding changes.
inline GcPrintWCharArrayFn Console() noexcept {
    if (g_consoleGeneration != g_bindingGeneration) [[unlikely]] return ResolveConsole();
    return g_console;
}
/// Writes a line kept from its format: its characters, then a line feed. Inline, as most
/// lines are kept ones.
inline void WriteKept(const KeptLine& kept) noexcept {
    if (HostGone()) return;
    const GcPrintWCharArrayFn print = Console();
    if (print == nullptr) return;
    const uint16_t lineFeed = u'\n';
    Count(Counter::Interop_PlatformInvokeCalls);
    print(kept.chars.data(), static_cast<int32_t>(kept.chars.size()));
    Count(Counter::Interop_PlatformInvokeCalls);
    print(&lineFeed, 1);
}
/// A line of an object that is not kept (yet): its first line with a format, its second
/// (which keeps it), or a line that cannot be kept.
void TraceUnkept(const TraceFormat& format, const Object& object, KeptLine& kept) noexcept;
}  // namespace detail

/// Makes `kept` the line of `format` with `args`, for a writer that writes the same line
/// again and again and knows when its arguments change: false, and nothing kept, unless the
/// format is made only of text and "{n}" placeholders and every argument has a text
/// (FormatArg::ViewText). The writer then writes it with WriteKeptLine while its arguments stay
/// the same; the characters are those the line would have been formatted into.
bool KeepLineArgs(const TraceFormat& format, const FormatArg* args, size_t count, KeptLine& kept) noexcept;
template <typename... Args>
bool KeepLine(const TraceFormat& format, KeptLine& kept, const Args&... args) noexcept {
    const FormatArg list[] = {FormatArg(args)...};
    return KeepLineArgs(format, list, sizeof...(Args), kept);
}
/// Writes a line kept with KeepLine (or TraceKept).
inline void WriteKeptLine(const KeptLine& kept) noexcept { detail::WriteKept(kept); }

/// Writes the line of `format` with `object` as its one argument. When the format is made
/// only of text and "{0}" placeholders and the object keeps its text, the line is written
/// from the format the first time and kept from the second (see KeptLine); otherwise it is
/// formatted as by Trace.
inline void TraceKept(const TraceFormat& format, const Object& object, KeptLine& kept) noexcept {
    if (kept.format == format.Text().data()) [[likely]]
        detail::WriteKept(kept);
    else
        detail::TraceUnkept(format, object, kept);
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
