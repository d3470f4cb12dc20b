#pragma once
// The host's runtime services: the resolver, the two notices, the console, and the two
// fixed functions of bytes the host documents (Hash32 for ids, CRC-32 for signatures).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace gchost {

/// Console output of the module ("PrintWCharArray"): characters are narrowed to their low
/// 8 bits and collected into lines. Each finished line goes to `onLine` as it comes (the run
/// writes it from there, as printable text); `lines` keeps only a bounded tail, so that a module that traces
/// without end (a flood of bad records from a peer) cannot grow the host without bound.
class Console {
public:
    /// `lines` holds at least the last kTail lines and never more than twice as many.
    static constexpr size_t kTail = 10000;

    std::function<void(const std::string&)> onLine;  // called with each finished line
    std::vector<std::string> lines;  // the latest lines, oldest first

    void Write(const uint16_t* chars, int32_t count);
    void Clear() {
        lines.clear();
        spare_.clear();
        current_.clear();
        total_ = 0;
    }
    /// Lines that contain the text, among those kept.
    [[nodiscard]] size_t Count(std::string_view text) const;
    /// Every line finished since the last Clear, kept or not.
    [[nodiscard]] uint64_t Total() const { return total_; }

private:
    void FinishLine();

    std::string current_;  // the line being written
    std::vector<std::string> spare_;  // lines dropped from `lines`, kept for their storage: the next lines reuse it
    uint64_t total_ = 0;
};

Console& TheConsole();

/// Notices from the module: it leaves for the engine, and it is back.
struct Notices {
    uint64_t leaves = 0;
    uint64_t enters = 0;
    int depth = 0;  // engine calls in progress
};
Notices& TheNotices();

/// The resolver the host puts in runtime-service slot 2.
void* Resolve(const char* library, const char* function);
void LeaveModule(void* moduleHandle);
void EnterModule(void* moduleHandle);

/// The host's id hash: 32-bit FNV-1a of the bytes before the terminating NUL.
uint32_t Hash32(std::string_view bytes);
/// CRC-32 (IEEE 802.3), the hash of method signature texts.
uint32_t Crc32(std::string_view bytes);

}  // namespace gchost
