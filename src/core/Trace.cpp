#include "core/RepeatedTrace.h"
#include "core/Trace.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/CoreState.h"
#include "core/EngineBinding.h"

namespace gamecore {

GcPrintWCharArrayFn detail::g_console = nullptr;
uint64_t detail::g_consoleGeneration = 0;

GcPrintWCharArrayFn detail::ResolveConsole() noexcept {
    g_console = reinterpret_cast<GcPrintWCharArrayFn>(ResolveFunction(GC_LIBRARY_RUNTIME, "PrintWCharArray"));
    g_consoleGeneration = g_console != nullptr ? g_bindingGeneration : 0;
    return g_console;
}

namespace {

using detail::Console;

void Print(GcPrintWCharArrayFn print, const uint16_t* chars, size_t count) {
    Count(Counter::Interop_PlatformInvokeCalls);
    print(chars, static_cast<int32_t>(count));
}

/// One byte per character: each byte becomes the 16-bit character of the same code.
void Widen(const char* from, size_t count, uint16_t* to) {
    size_t i = 0;
#if defined(__SSE2__)
    if (count >= 16) {
        const __m128i zero = _mm_setzero_si128();
        auto sixteen = [&](size_t at) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + at));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + at), _mm_unpacklo_epi8(bytes, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + at + 8), _mm_unpackhi_epi8(bytes, zero));
        };
        for (; i + 16 <= count; i += 16) sixteen(i);
        if (i < count) sixteen(count - 16);  // the last characters again, with the ones before them
        return;
    }
    if (count >= 8) {  // two rounds of eight, overlapping when fewer than sixteen
        const __m128i zero = _mm_setzero_si128();
        for (const size_t at : {size_t{0}, count - 8}) {
            const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(from + at));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + at), _mm_unpacklo_epi8(bytes, zero));
        }
        return;
    }
    if (count >= 4) {  // two rounds of four, overlapping when fewer than eight
        const __m128i zero = _mm_setzero_si128();
        for (const size_t at : {size_t{0}, count - 4}) {
            int32_t four = 0;
            std::memcpy(&four, from + at, sizeof four);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(to + at), _mm_unpacklo_epi8(_mm_cvtsi32_si128(four), zero));
        }
        return;
    }
#endif
    for (; i < count; ++i) to[i] = static_cast<unsigned char>(from[i]);
}

/// The line being written, in the console's characters; it keeps its capacity. A line made
/// while another is being made (an object's text that traces) has its own.
class WideLine {
public:
    void Clear() { size_ = 0; }
    void Append(std::string_view text) {
        if (size_ + text.size() > chars_.size()) chars_.resize(std::max(size_ + text.size(), 2 * chars_.size()));
        Widen(text.data(), text.size(), chars_.data() + size_);
        size_ += text.size();
    }
    void WriteTo(GcPrintWCharArrayFn print) const {
        Print(print, chars_.data(), size_);
        const uint16_t lineFeed = u'\n';
        Print(print, &lineFeed, 1);
    }

private:
    std::vector<uint16_t> chars_ = std::vector<uint16_t>(256);
    size_t size_ = 0;
};

WideLine g_line;
std::string g_narrow;  // a line (or an argument) formatted in full before it is widened
bool g_writing = false;

/// Makes the line with `fill`; a failure makes it `fallback` instead.
template <typename F>
void Fill(WideLine& line, std::string& narrow, std::string_view fallback, F&& fill) {
    line.Clear();
    try {
        fill(line, narrow);
    } catch (...) {
        line.Clear();
        line.Append(fallback);  // a malformed format still leaves its text in the trace
    }
}

/// Runs `fill` on the shared buffers, or on buffers of its own when a line is already being
/// made, then writes the line. A failure writes `fallback` instead.
template <typename F>
void MakeLine(GcPrintWCharArrayFn print, std::string_view fallback, F&& fill) noexcept {
    try {
        if (g_writing) {
            WideLine line;
            std::string narrow;
            Fill(line, narrow, fallback, fill);
            line.WriteTo(print);
            return;
        }
        g_writing = true;
        Fill(g_line, g_narrow, fallback, fill);
        g_line.WriteTo(print);
        g_writing = false;
    } catch (...) {
        g_writing = false;  // out of memory for the line: it is dropped
    }
}

}  // namespace

bool FirstTimeAt(const void* site) noexcept {
    if (!HasModuleState()) return true;
    try {
        return State().tracedOnce.insert(site).second;
    } catch (...) {
        return false;
    }
}

void detail::TraceRepeatableArgs(const void* site, std::string_view format, const FormatArg* args, size_t count) noexcept {
    if (!HasModuleState()) return TraceArgs(format, args, count);
    if (HostGone() || Console() == nullptr) return;
    try {
        CoreState& core = State();
        CoreState::RepeatedLine* line = nullptr;
        for (CoreState::RepeatedLine& known : core.repeatedLines)
            if (known.site == site) line = &known;
        if (line == nullptr) {
            line = &core.repeatedLines.emplace_back();
            line->site = site;
        }
        if (line->written && line->frame == core.traceFrame) {
            ++line->heldBack;
            return;
        }
        std::string text;
        AppendFormat(text, format, args, count);
        line->frame = core.traceFrame;
        line->heldBack = 0;
        line->written = true;
        line->text = text;
        WriteLine(text);  // the console may call back into the module: nothing of the list is used after it
    } catch (...) {
        // out of memory for the line: it is dropped
    }
}

namespace {
/// The lines the frame held back, one per site (out of line: there is no site until a
/// repeatable line is first written).
[[gnu::noinline]] void WriteHeldBack(CoreState& core) noexcept {
    // By index, and each line's figures taken first: the console may call back into the
    // module and add sites.
    for (size_t i = 0; i < core.repeatedLines.size(); ++i) {
        CoreState::RepeatedLine& line = core.repeatedLines[i];
        if (line.heldBack == 0) continue;
        const uint64_t heldBack = line.heldBack;
        line.heldBack = 0;
        try {
            const std::string text = line.text;
            Trace("{0} ({1} more like it in this frame)", text, heldBack);
        } catch (...) {
            // out of memory for the line: it is dropped
        }
    }
}
}  // namespace

void EndTraceFrame() noexcept {
    if (!HasModuleState()) return;
    CoreState& core = State();
    ++core.traceFrame;
    if (!core.repeatedLines.empty()) WriteHeldBack(core);
    // Last, once the frame's work is over: a give-back that failed in it is tried again now.
    if (!core.waitingGiveBacks.empty()) [[unlikely]] RetryGiveBacks();
}

void WriteLine(std::string_view text) noexcept {
    if (HostGone()) return;  // no console after the host has gone
    GcPrintWCharArrayFn print = Console();
    if (print == nullptr) return;
    MakeLine(print, text, [&](WideLine& line, std::string&) { line.Append(text); });
}

void TraceArgs(std::string_view format, const FormatArg* args, size_t count) noexcept {
    if (HostGone()) return;
    GcPrintWCharArrayFn print = Console();
    if (print == nullptr) return;
    MakeLine(print, format, [&](WideLine& line, std::string& narrow) {
        narrow.clear();
        AppendFormat(narrow, format, args, count);
        line.Append(narrow);
    });
}

namespace {
/// Widens the line of a format made only of text and "{n}" placeholders straight into one
/// buffer and writes it; `text(n, piece)` gives the text of argument n. False when an
/// argument has no text of that kind or the line is too long, and nothing is written then.
template <typename ArgumentText>
bool WriteParts(GcPrintWCharArrayFn print, const TraceFormat& format, ArgumentText&& text) {
    constexpr size_t kCapacity = 512;
    static uint16_t chars[kCapacity];
    const std::string_view formatText = format.Text();
    size_t length = 0;
    for (size_t i = 0; i < format.PartCount(); ++i) {
        const TraceFormat::Part& part = format.PartAt(i);
        std::string_view piece;
        if (part.arg < 0) piece = std::string_view(formatText.data() + part.start, part.length);
        else if (!text(static_cast<size_t>(part.arg), piece)) return false;
        if (length + piece.size() > kCapacity) return false;
        Widen(piece.data(), piece.size(), chars + length);
        length += piece.size();
    }
    const uint16_t lineFeed = u'\n';
    Print(print, chars, length);
    Print(print, &lineFeed, 1);
    return true;
}

/// The line of a simple format whose arguments are texts (or objects that keep their text).
bool WriteSimple(GcPrintWCharArrayFn print, const TraceFormat& format, const FormatArg* args, size_t count) {
    return WriteParts(print, format, [&](size_t arg, std::string_view& piece) {
        return arg < count && args[arg].ViewText(piece);
    });
}

/// Runs `write` on the shared line buffer; false when a line is already being made there (an
/// object's text that traces) or the write fails. Always inlined: whether the link-time
/// optimiser folds it into its caller (the path of nearly every trace line) otherwise turns on
/// unrelated changes elsewhere, and costs the frame a few dozen instructions when it does not.
template <typename W>
[[gnu::always_inline]] inline bool WriteShared(W&& write) noexcept {
    if (g_writing) return false;
    g_writing = true;
    bool written = false;
    try {
        written = write();
    } catch (...) {
    }
    g_writing = false;
    return written;
}

/// Makes the line of a format whose placeholders all name the one argument, of text `text`,
/// into `kept`.
void MakeKept(const TraceFormat& format, std::string_view text, KeptLine& kept) {
    size_t length = 0;
    for (size_t i = 0; i < format.PartCount(); ++i) {
        const TraceFormat::Part& part = format.PartAt(i);
        length += part.arg < 0 ? part.length : text.size();
    }
    kept.chars.resize(length);
    size_t at = 0;
    for (size_t i = 0; i < format.PartCount(); ++i) {
        const TraceFormat::Part& part = format.PartAt(i);
        const std::string_view piece = part.arg < 0 ? format.Text().substr(part.start, part.length) : text;
        Widen(piece.data(), piece.size(), kept.chars.data() + at);
        at += piece.size();
    }
}

}  // namespace

bool KeepLineArgs(const TraceFormat& format, const FormatArg* args, size_t count, KeptLine& kept) noexcept {
    kept.format = nullptr;
    kept.written = nullptr;
    if (!format.Simple()) return false;
    try {
        std::string_view pieces[TraceFormat::kMaxParts];
        size_t length = 0;
        for (size_t i = 0; i < format.PartCount(); ++i) {
            const TraceFormat::Part& part = format.PartAt(i);
            std::string_view& piece = pieces[i];
            if (part.arg < 0) piece = format.Text().substr(part.start, part.length);
            else if (static_cast<size_t>(part.arg) >= count || !args[part.arg].ViewText(piece)) return false;
            length += piece.size();
        }
        kept.chars.resize(length);
        size_t at = 0;
        for (size_t i = 0; i < format.PartCount(); ++i) {
            Widen(pieces[i].data(), pieces[i].size(), kept.chars.data() + at);
            at += pieces[i].size();
        }
    } catch (...) {
        kept.chars.clear();
        return false;
    }
    kept.format = format.Text().data();
    return true;
}

// Out of line: the callers' path is the kept line's.
[[gnu::noinline]] void detail::TraceUnkept(const TraceFormat& format, const Object& object, KeptLine& kept) noexcept {
    if (HostGone()) return;
    GcPrintWCharArrayFn print = Console();
    if (print == nullptr) return;  // nothing is formatted without a console
    const char* const formatKey = format.Text().data();
    const bool before = kept.written == formatKey;  // the line has been written once already
    // An object whose text is not kept (it may change) keeps no line either.
    kept.format = nullptr;
    kept.written = nullptr;
    try {
        const std::string_view text = object.KeptText();
        if (!text.empty() && format.FirstArgumentOnly()) {
            if (before) {  // the second time: the line is kept from now on
                MakeKept(format, text, kept);
                kept.format = formatKey;
                WriteKept(kept);
                return;
            }
            kept.written = formatKey;
            const bool written = WriteShared([&] {
                return WriteParts(print, format, [&](size_t, std::string_view& piece) {
                    piece = text;
                    return true;
                });
            });
            if (written) return;
        }
    } catch (...) {
        kept.written = nullptr;
        kept.chars.clear();
    }
    const FormatArg arg(&object);
    TraceArgs(format, &arg, 1);
}

void TraceArgs(const TraceFormat& format, const FormatArg* args, size_t count) noexcept {
    if (HostGone()) return;
    GcPrintWCharArrayFn print = Console();
    if (print == nullptr) return;
    if (format.Simple() && WriteShared([&] { return WriteSimple(print, format, args, count); })) return;
    TraceArgs(format.Text(), args, count);  // the full composite formatting
}

}  // namespace gamecore
