#pragma once
// The message kinds: the engine's hash of each message class's full name, computed once
// by the static initialisation and kept in the module state. Two classes with one kind
// would deliver each other's messages, so start-up refuses them.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

/// Every message class, in one list (the order has no meaning beyond this table).
#define GC_MESSAGE_CLASSES(X) \
    X(OnTriggerEnter)         \
    X(OnTriggerExit)          \
    X(OnPursuitEngaged)       \
    X(OnPursuitCooldown)      \
    X(OnPursuitEvaded)        \
    X(OnPursuitBusted)        \
    X(OnRespawn)              \
    X(OnEnterEvent)           \
    X(OnEnterSafeHouse)       \
    X(OnEnterWorld)           \
    X(OnEventReady)           \
    X(OnEventStart)           \
    X(OnGridOrdered)          \
    X(OnResumeCountdown)      \
    X(OnResumePostrace)       \
    X(OnInterupt)             \
    X(OnPursuitRequested)     \
    X(OnTeleportTo)           \
    X(OnExtrapolate)          \
    X(OnFinalStrike)

namespace gamecore {

enum class MessageClass : size_t {
#define GC_MESSAGE_ENUM(Name) Name,
    GC_MESSAGE_CLASSES(GC_MESSAGE_ENUM)
#undef GC_MESSAGE_ENUM
        Count
};

inline constexpr size_t kMessageClassCount = static_cast<size_t>(MessageClass::Count);

struct MessageKinds {
    std::array<uint32_t, kMessageClassCount> values{};
};

/// Hashes every message class's full name through the engine. Two classes with the same
/// kind are the invalid-operation error naming both.
std::unique_ptr<MessageKinds> ComputeMessageKinds();

/// Throws the invalid-operation error when two of the kinds are equal.
void CheckDistinctKinds(std::span<const uint32_t> kinds, std::span<const char* const> names);

/// The full names of the message classes, in the table's order.
std::span<const char* const> MessageClassNames();

/// The kind of a message class (from the module state).
uint32_t ClassKind(MessageClass which);

}  // namespace gamecore
