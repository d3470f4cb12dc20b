/*
 * Builds the table of message kinds. The names here and the MessageClass enumerators expand from
 * the same macro list, so one index serves the name, the hash and the enumerator. ClassKind reads
 * the module state, so the computed table has to be in place there first.
 */
#include "bus/MessageKinds.h"

#include "bus/messages/LocalMessages.h"
#include "bus/messages/OnGridOrdered.h"
#include "bus/messages/OnRespawn.h"
#include "bus/messages/OnTeleportTo.h"
#include "bus/messages/PursuitMessages.h"
#include "bus/messages/TriggerMessages.h"
#include "core/Errors.h"
#include "core/Hash.h"
#include "core/LayerState.h"

namespace gamecore {

namespace {
const char* const kNames[] = {
#define GC_MESSAGE_NAME(Name) GameCore::Messages::Name::kFullName,
    GC_MESSAGE_CLASSES(GC_MESSAGE_NAME)
#undef GC_MESSAGE_NAME
};
static_assert(std::size(kNames) == kMessageClassCount);
}  // namespace

std::span<const char* const> MessageClassNames() { return kNames; }

void CheckDistinctKinds(std::span<const uint32_t> kinds, std::span<const char* const> names) {
    // Since j starts past i, each pair is compared once: 20 classes make 190 comparisons. The
    // names must be at least as many as the kinds, in the same order.
    for (size_t i = 0; i < kinds.size(); ++i)
        for (size_t j = i + 1; j < kinds.size(); ++j)
            if (kinds[i] == kinds[j])
                Throw<InvalidOperationError>("message classes {0} and {1} have the same kind {2:X8}", names[i], names[j],
                                             kinds[i]);
}

std::unique_ptr<MessageKinds> ComputeMessageKinds() {
    auto kinds = std::make_unique<MessageKinds>();
    for (size_t i = 0; i < kMessageClassCount; ++i) kinds->values[i] = GameCore::Hash::Hash32(std::string(kNames[i]));
    CheckDistinctKinds(kinds->values, kNames);
    return kinds;
}

uint32_t ClassKind(MessageClass which) { return CurrentState<MessageKinds>().values[static_cast<size_t>(which)]; }

}  // namespace gamecore
