#include "runtime/Runtime.h"

#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/Journal.h"
#include "gamecore/abi.h"

namespace gchost {

namespace {

/// Narrows characters to their low bytes; whether one of them is a newline.
bool Narrow(const uint16_t* chars, size_t count, char* bytes) {
#if defined(__SSE2__)
    // Sixteen characters a round: masked to their low bytes, packed, and tested for newlines;
    // a last part round repeats some of the characters before it.
    if (count >= 16) {
        const __m128i low = _mm_set1_epi16(0x00FF);
        const __m128i newlines = _mm_set1_epi8('\n');
        __m128i seen = _mm_setzero_si128();
        auto round = [&](size_t i) {
            const __m128i a = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(chars + i)), low);
            const __m128i b = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(chars + i + 8)), low);
            const __m128i packed = _mm_packus_epi16(a, b);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes + i), packed);
            seen = _mm_or_si128(seen, _mm_cmpeq_epi8(packed, newlines));
        };
        size_t i = 0;
        for (; i + 16 <= count; i += 16) round(i);
        if (i < count) round(count - 16);
        return _mm_movemask_epi8(seen) != 0;
    }
#endif
    bool newline = false;
    for (size_t i = 0; i < count; ++i) {
        bytes[i] = static_cast<char>(chars[i] & 0xFF);
        newline |= bytes[i] == '\n';
    }
    return newline;
}

}  // namespace

void Console::Write(const uint16_t* chars, int32_t count) {
    if (chars == nullptr || count <= 0) return;
    if (count == 1 && (chars[0] & 0xFF) == '\n') {  // a line's end on its own, as the module ends each line
        FinishLine();
        return;
    }
    // Whole runs at a time: the characters are narrowed a chunk at a time (on the stack, so
    // that a line's receiver may write again), split at the newlines, and each run is
    // appended to the line at once.
    char chunk[1024];
    auto left = static_cast<size_t>(count);
    while (left > 0) {
        const size_t n = left < sizeof chunk ? left : sizeof chunk;
        const bool newline = Narrow(chars, n, chunk);
        chars += n;
        left -= n;
        const char* from = chunk;
        const char* const end = chunk + n;
        if (newline) {
            while (const void* found = std::memchr(from, '\n', static_cast<size_t>(end - from))) {
                const char* at = static_cast<const char*>(found);
                current_.append(from, static_cast<size_t>(at - from));
                FinishLine();
                from = at + 1;
            }
        }
        current_.append(from, static_cast<size_t>(end - from));
    }
}

void Console::FinishLine() {
    if (onLine) onLine(current_);
    if (lines.size() >= 2 * kTail) {
        // The older half goes; its storage serves the lines that take its place.
        for (size_t i = 0; i < kTail; ++i) spare_.push_back(std::move(lines[i]));
        lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(kTail));
    }
    lines.push_back(std::move(current_));
    // The next line is written into a dropped line's storage, else its first run gives it
    // storage of its size at once.
    if (!spare_.empty()) {
        current_.swap(spare_.back());
        spare_.pop_back();
    }
    current_.clear();
    ++total_;
}

size_t Console::Count(std::string_view text) const {
    size_t n = 0;
    for (const auto& line : lines) n += line.find(text) != std::string::npos;
    return n;
}

Console& TheConsole() {
    static Console console;
    return console;
}

namespace {
Notices g_notices;  // plain counters: no guard on the way in and out of every engine call
}  // namespace

Notices& TheNotices() { return g_notices; }

namespace {
void PrintWCharArray(const uint16_t* chars, int32_t count) { TheConsole().Write(chars, count); }
}  // namespace

void* Resolve(const char* library, const char* function) {
    if (library == nullptr || function == nullptr) return nullptr;
    if (std::strcmp(library, GC_LIBRARY_ENGINE) == 0) return FindEngineFunction(function);
    if (std::strcmp(library, GC_LIBRARY_RUNTIME) == 0 && std::strcmp(function, "PrintWCharArray") == 0)
        return reinterpret_cast<void*>(&PrintWCharArray);
    return nullptr;
}

void LeaveModule(void*) {
    ++g_notices.leaves;
    ++g_notices.depth;
}

void EnterModule(void*) {
    ++g_notices.enters;
    --g_notices.depth;
}

uint32_t Hash32(std::string_view bytes) {
    uint32_t hash = 2166136261u;
    const auto* c = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* end = c + bytes.size();
    const auto step = [&hash](unsigned char byte) { hash = (hash ^ byte) * 16777619u; };
    for (; end - c >= 8; c += 8) {  // eight bytes a round: the same result, less loop
        step(c[0]);
        step(c[1]);
        step(c[2]);
        step(c[3]);
        step(c[4]);
        step(c[5]);
        step(c[6]);
        step(c[7]);
    }
    switch (end - c) {  // the last bytes, fewer than eight, without a loop
        case 7: step(*c++); [[fallthrough]];
        case 6: step(*c++); [[fallthrough]];
        case 5: step(*c++); [[fallthrough]];
        case 4: step(*c++); [[fallthrough]];
        case 3: step(*c++); [[fallthrough]];
        case 2: step(*c++); [[fallthrough]];
        case 1: step(*c);
    }
    return hash;
}

uint32_t Crc32(std::string_view bytes) {
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char c : bytes) {
        crc ^= c;
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

}  // namespace gchost
