#pragma once
// 32-bit counts that outside amounts change (increments from the host or the server, laps
// added, adjustments of limits) wrap in two's complement instead of overflowing.

#include <cstdint>

namespace gamecore {

/// a + b, wrapped to 32 bits.
constexpr int32_t WrapAdd(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); }
/// a - b, wrapped to 32 bits.
constexpr int32_t WrapSub(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }
/// -a, wrapped to 32 bits (the smallest value is its own negation).
constexpr int32_t WrapNegate(int32_t a) { return static_cast<int32_t>(0u - static_cast<uint32_t>(a)); }

}  // namespace gamecore
