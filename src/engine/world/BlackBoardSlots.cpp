/*
 * Walks from a record up through its parents and switches the engine's blackboard channels to the
 * boards their slots name. The list of changed channels lasts for the whole walk, so a parent only
 * fills in channels its descendants left undecided. The walk ends at a null record, a key already
 * seen, an invalid parent or the engine cap.
 */
#include "engine/world/BlackBoardSlots.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

#include "core/EngineCounts.h"
#include "engine/world/AttributeReader.h"
#include "engine/world/BlackBoard.h"

namespace gamecore {

int ApplyBlackBoardSlots(const std::shared_ptr<Attrib::Gen::gameplay>& record, uint32_t phaseFlags) {
    std::vector<int32_t> changed;
    std::unordered_set<uint32_t> visited;
    std::shared_ptr<Attrib::Gen::gameplay> current = record;
    for (uint32_t depth = 0; current != nullptr && WithinEngineCap(depth, "blackboard slot records"); ++depth) {
        const std::shared_ptr<GameCore::InternalCollection>& collection = current->GetInternalCollection();
        // Recorded by collection key, not by facade, because each step up builds a new facade for
        // the parent.
        visited.insert(attrib::RecordOf(collection).GetCollection());
        const uint32_t length = BoundedCount(attrib::ReadLength(collection, kBlackBoardSlotsAttribute), "blackboard slots");
        for (uint32_t i = 0; i < length; ++i) {
            auto slot = attrib::ReadRecord<GameCore::BlackBoardSlot>(collection, kBlackBoardSlotsAttribute, i);
            // One shared bit is enough: with phaseFlags 0x2, slot flags 0x3 pass, while 0x4 gives
            // 0 and leaves the channel open to later slots.
            if ((Deref(slot->get_mFlags().get(), "slot flags").get_mBits() & phaseFlags) == 0) continue;
            int32_t channel = slot->get_mChannel();
            if (std::find(changed.begin(), changed.end(), channel) != changed.end()) continue;
            uint32_t board = Deref(slot->get_mBlackBoardKey().get(), "slot key").GetKey();
            Deref(GameCore::BlackBoard::Get().get(), "blackboard").Change(static_cast<BlackBoardChannel>(channel), board);
            changed.push_back(channel);
        }
        uint32_t parentKey = collection->GetParent();
        if (visited.count(parentKey) != 0) break;  // a cycle of parent records
        auto parent = std::make_shared<GameCore::InternalCollection>(Attrib::Gen::gameplay::kClassKey, parentKey);
        parent->Load();
        if (!parent->IsValid()) break;
        current = std::make_shared<Attrib::Gen::gameplay>(parent);
    }
    return static_cast<int>(changed.size());
}

}  // namespace gamecore
