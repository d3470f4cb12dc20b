#pragma once
// ConnectionSupport: the connection kind under which an event runs.

#include <cstdint>

enum class ConnectionSupport : int32_t {
    kConnectionNone = 0x0,
    kConnectionOffline = 0x1,
    kConnectionOnline = 0x2,
    kConnectionPrivate = 0x4,
    kConnectionPlayNow = 0x8,
};

namespace gamecore::surface {
template <typename E>
struct EnumName;
template <>
struct EnumName<ConnectionSupport> {
    static constexpr const char kFullName[] = "ConnectionSupport";
};
}  // namespace gamecore::surface
