#pragma once
// Typed reads of attribute values through GetAttributePointer. An absent value reads as
// false or 0; an absent record value gives an unowned facade over a null pointer (never a
// null reference); an absent text is the null-reference error. Record facades made here
// are views into the record's storage and are never released.

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "core/Errors.h"
#include "engine/world/Facade.h"
#include "engine/world/InternalCollection.h"

namespace gamecore::attrib {

/// The record's collection; a null record is the null-reference error.
inline GameCore::InternalCollection& RecordOf(const std::shared_ptr<GameCore::InternalCollection>& record) {
    return Deref(record.get(), "attribute record");
}

/// A plain value copied out of the storage; `fallback` when the attribute is absent.
template <typename T>
T ReadValue(const std::shared_ptr<GameCore::InternalCollection>& record, uint32_t key, uint32_t index = 0, T fallback = T{}) {
    static_assert(std::is_trivially_copyable_v<T> && !std::is_same_v<T, bool>);
    const void* storage = RecordOf(record).GetAttributePointer(key, index);
    if (storage == nullptr) return fallback;
    T value;
    std::memcpy(&value, storage, sizeof value);
    return value;
}

/// One byte, nonzero is true; false when absent.
inline bool ReadBoolean(const std::shared_ptr<GameCore::InternalCollection>& record, uint32_t key, uint32_t index = 0) {
    return ReadValue<uint8_t>(record, key, index) != 0;
}
inline int32_t ReadInt32(const std::shared_ptr<GameCore::InternalCollection>& record, uint32_t key, uint32_t index = 0) {
    return ReadValue<int32_t>(record, key, index);
}
inline uint32_t ReadUInt32(const std::shared_ptr<GameCore::InternalCollection>& record, uint32_t key, uint32_t index = 0) {
    return ReadValue<uint32_t>(record, key, index);
}
inline float ReadSingle(const std::shared_ptr<GameCore::InternalCollection>& record, uint32_t key, uint32_t index = 0) {
    return ReadValue<float>(record, key, index);
}

/// The text whose address the storage holds, copied byte for byte. An absent attribute
/// or a null text address is the null-reference error; nothing null is dereferenced.
inline std::string ReadText(const std::shared_ptr<GameCore::InternalCollection>& record, uint32_t key, uint32_t index = 0) {
    const void* storage = RecordOf(record).GetAttributePointer(key, index);
    if (storage == nullptr) Throw<NullReferenceError>("text attribute 0x{0:x8}[{1}] is absent", key, index);
    const char* text = nullptr;
    std::memcpy(&text, storage, sizeof text);
    if (text == nullptr) Throw<NullReferenceError>("text attribute 0x{0:x8}[{1}] holds no text", key, index);
    return std::string(text);
}

/// An unowned facade of class T over the value's storage, without a null test.
template <typename T>
std::shared_ptr<T> ReadRecord(const std::shared_ptr<GameCore::InternalCollection>& record, uint32_t key, uint32_t index = 0) {
    return Over<T>(RecordOf(record).GetAttributePointer(key, index));
}

/// ReadRecord's facade made in place, for a caller that drops it within one operation (see
/// OwnedLocal): the same engine call, no heap.
template <typename T>
T ReadRecordLocal(GameCore::InternalCollection& record, uint32_t key, uint32_t index = 0) {
    return OverLocal<T>(record.GetAttributePointer(key, index));
}
template <typename T>
T ReadRecordLocal(const std::shared_ptr<GameCore::InternalCollection>& record, uint32_t key, uint32_t index = 0) {
    return ReadRecordLocal<T>(RecordOf(record), key, index);
}

/// The number of entries of an array attribute (0 when absent, as the engine answers).
/// The engine's count is a signed 32-bit value: a negative one counts as 0, so that no
/// loop bounded by it runs past the array.
inline uint32_t ReadLength(const std::shared_ptr<GameCore::InternalCollection>& record, uint32_t key) {
    const auto length = static_cast<int32_t>(RecordOf(record).Get(key)->GetLength());
    return length < 0 ? 0u : static_cast<uint32_t>(length);
}

}  // namespace gamecore::attrib
