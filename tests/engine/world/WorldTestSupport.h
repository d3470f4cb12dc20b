#pragma once
// Small helpers for the world facade tests: records built directly in the host's database.

#include <cstring>
#include <string>

#include "runtime/Runtime.h"
#include "world/World.h"

namespace gamecore::testing {

inline constexpr uint32_t kGameplayClass = 0x5cea9d46;

/// A gameplay record with the given key (added to the host's database).
inline gchost::HostRecord& AddRecord(uint32_t key, uint32_t parent = 0) {
    gchost::HostRecord& record = gchost::TheWorld().attributes.AddRecord(kGameplayClass, key);
    record.parentKey = parent;
    return record;
}

template <typename T>
void SetPlain(gchost::HostRecord& record, uint32_t key, gchost::AttributeType type, T value) {
    gchost::HostAttribute& attribute = gchost::TheWorld().attributes.AddAttribute(record, key, type, 1);
    std::memcpy(attribute.cells[0].bytes.data(), &value, sizeof value);
}

/// Appends a blackboard slot (channel, board name, flag word) to the record's slot array.
inline void AddSlot(gchost::HostRecord& record, int32_t channel, const std::string& board, uint32_t flags) {
    auto& db = gchost::TheWorld().attributes;
    gchost::HostAttribute* attribute = record.Local(0x90be9824);
    uint32_t length = attribute ? attribute->Length() : 0;
    gchost::HostAttribute& slots = db.AddAttribute(record, 0x90be9824, gchost::AttributeType::BlackBoardSlot, length + 1);
    auto* slot = static_cast<gchost::HostBlackBoardSlot*>(slots.values[length]);
    slot->channel = channel;
    slot->boardName = board;
    slot->boardKey = gchost::Hash32(board);
    slot->flags = flags;
}

}  // namespace gamecore::testing
