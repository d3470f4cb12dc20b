#include "core/Trace.h"

#include <vector>

#include "core/EngineBinding.h"

namespace gamecore {
namespace {

GcPrintWCharArrayFn Console() {
    static GcPrintWCharArrayFn cached = nullptr;
    static uint64_t generation = 0;
    if (cached == nullptr || generation != g_bindingGeneration) {
        cached = reinterpret_cast<GcPrintWCharArrayFn>(ResolveFunction(GC_LIBRARY_RUNTIME, "PrintWCharArray"));
        generation = g_bindingGeneration;
    }
    return cached;
}

void Print(GcPrintWCharArrayFn print, const uint16_t* chars, size_t count) {
    Count(Counter::Interop_PlatformInvokeCalls);
    print(chars, static_cast<int32_t>(count));
}

}  // namespace

void WriteLine(std::string_view text) noexcept {
    GcPrintWCharArrayFn print = Console();
    if (print == nullptr) return;
    // One byte per character: each byte becomes the 16-bit character of the same code.
    uint16_t stack[256];
    std::vector<uint16_t> heap;
    uint16_t* chars = stack;
    if (text.size() > std::size(stack)) {
        heap.resize(text.size());
        chars = heap.data();
    }
    for (size_t i = 0; i < text.size(); ++i) chars[i] = static_cast<unsigned char>(text[i]);
    Print(print, chars, text.size());
    const uint16_t lineFeed = u'\n';
    Print(print, &lineFeed, 1);
}

}  // namespace gamecore
