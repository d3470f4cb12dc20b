#pragma once
// Counts the engine answers (connections, array lengths, children, list entries) drive
// loops of engine calls. Each such loop takes at most kEngineCountCap items, so that a bad
// answer cannot turn one frame into billions of engine calls.

#include <cstdint>
#include <type_traits>

#include "core/Trace.h"

namespace gamecore {

inline constexpr uint32_t kEngineCountCap = 65'536;

/// The number of items a loop takes from a count the engine answered: 0 for a negative
/// count, at most kEngineCountCap. When the cap bites it is traced once per module state
/// and `what`.
template <typename T>
uint32_t BoundedCount(T count, const char* what) noexcept {
    static_assert(std::is_integral_v<T>);
    if constexpr (std::is_signed_v<T>) {
        if (count < 0) return 0;
    }
    if (static_cast<uint64_t>(count) <= kEngineCountCap) return static_cast<uint32_t>(count);
    TraceOnce(what, "{0}: the engine answered a count of {1}; only the first {2} are taken", what, count, kEngineCountCap);
    return kEngineCountCap;
}

/// Whether a loop that follows the engine's answers may take item `taken` (counted from 0):
/// false from kEngineCountCap on, traced once per module state and `what`.
inline bool WithinEngineCap(uint32_t taken, const char* what) noexcept {
    if (taken < kEngineCountCap) return true;
    TraceOnce(what, "{0}: stopped after {1} items from the engine", what, kEngineCountCap);
    return false;
}

/// The same for a loop that asks the engine for its count again before each item: false
/// once `taken` reaches the count (a negative count holds nothing), then false from
/// kEngineCountCap on. The count comes first, so a loop over exactly kEngineCountCap items
/// ends at its end and traces nothing.
template <typename T>
bool WithinEngineCap(uint32_t taken, T count, const char* what) noexcept {
    static_assert(std::is_integral_v<T>);
    if constexpr (std::is_signed_v<T>) {
        if (count < 0) return false;
    }
    if (static_cast<uint64_t>(taken) >= static_cast<uint64_t>(count)) return false;
    return WithinEngineCap(taken, what);
}

}  // namespace gamecore
