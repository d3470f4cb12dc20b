#pragma once
// Full names of generic classes ("GameCore.PortHandler<GameCore.Messages.OnRespawn>"),
// joined at compile time from the name constants of the class and its arguments.

#include <array>
#include <cstddef>

namespace gamecore {

template <size_t... N>
constexpr auto JoinNames(const char (&... parts)[N]) {
    std::array<char, (N + ... + 0) - sizeof...(N) + 1> out{};
    size_t at = 0;
    auto append = [&](const char* part, size_t size) {
        for (size_t i = 0; i + 1 < size; ++i) out[at++] = part[i];
    };
    (append(parts, N), ...);
    out[at] = '\0';
    return out;
}

}  // namespace gamecore
