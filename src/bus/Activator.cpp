/*
 * Keeps a table from 32-bit ids to construct handlers and their kinds in the current
 * ActivatorState. Registration by name hashes the name and goes through the same path as
 * registration by id, so both fill one table.
 */
#include "bus/Activator.h"

#include <algorithm>

#include "bus/Message.h"
#include "core/Hash.h"
#include "core/LayerState.h"

namespace GameCore {

bool Activator::Entry::Is(KindTag kind) const { return std::find(kinds.begin(), kinds.end(), kind) != kinds.end(); }

void Activator::Register(const gamecore::NullableString& fullName, ConstructHandler handler, std::vector<KindTag> kinds) {
    Register(HashName(fullName), handler, std::move(kinds));
}

void Activator::Register(uint32_t id, ConstructHandler handler, std::vector<KindTag> kinds) {
    if (handler == nullptr) gamecore::Throw<gamecore::ArgumentNullError>("GameCore.Activator.Register: the handler is null");
    // The first registration of an id wins: try_emplace leaves an existing entry untouched, so a
    // repeated id, or another name with the same hash, is ignored without an error.
    gamecore::CurrentState<ActivatorState>().registry.try_emplace(id, Entry{handler, std::move(kinds)});
}

std::shared_ptr<Message> Activator::CreateMessage(uint32_t kind, gamecore::BinaryReader* reader) {
    return CreateInstance<Message>(kind, reader);
}

const Activator::Entry* Activator::Find(uint32_t id) {
    auto& registry = gamecore::CurrentState<ActivatorState>().registry;
    auto it = registry.find(id);
    return it == registry.end() ? nullptr : &it->second;
}

uint32_t Activator::HashName(const gamecore::NullableString& name) { return Hash::Hash32(name); }

}  // namespace GameCore
