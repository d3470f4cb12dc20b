#include "runtime/Runtime.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "engine/Journal.h"
#include "gamecore/abi.h"

namespace gchost {

void Console::Write(const uint16_t* chars, int32_t count) {
    if (chars == nullptr || count <= 0) return;
    for (int32_t i = 0; i < count; ++i) {
        char c = static_cast<char>(chars[i] & 0xFF);
        if (c == '\n') {
            if (echo) std::printf("%s\n", current_.c_str());
            if (onLine) onLine(current_);
            if (lines.size() >= 2 * kTail) lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(kTail));
            lines.push_back(std::move(current_));
            current_.clear();
            ++total_;
        } else {
            current_ += c;
        }
    }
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
    for (; c != end; ++c) step(*c);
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
