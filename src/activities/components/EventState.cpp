#include "activities/components/EventState.h"

#include "activities/components/Records.h"
#include "engine/events/Marshal.h"
#include "engine/world/AttributeReader.h"
#include "gameplay/EntrantInfo.h"
#include "gameplay/Event.h"
#include "gameplay/Opponent.h"

namespace GameCore::Activities::Event::Components {

void EnableCollisions::Apply() {
    std::shared_ptr<GameCore::Event> event = RequireEvent();
    const EntrantList entrants = event->get_Entrants();  // a copy: the walk does not see changes
    for (const std::shared_ptr<EntrantInfo>& entrant : entrants) {
        const std::shared_ptr<Opponent>& opponent = entrant->get_Opponent();  // never null: the event refuses one without
        // Given back, each driver's is one call: a driver that fails keeps no other's from being made.
        gamecore::GiveBackCall("EnableCollisions", reinterpret_cast<uintptr_t>(opponent.get()), [&] {
            if (Enable) opponent->SetStatus(OpponentStatus::kOpponent_Collidable);
            else opponent->ClearStatus(OpponentStatus::kOpponent_Collidable);
        });
    }
}

void AssignPowerupConfiguration::Execute(const Workflow::ContextPtr&) {
    std::shared_ptr<GameCore::Event> event = RequireEvent();
    const uint32_t configuration =
        gamecore::attrib::ReadUInt32(gamecore::components::AttributesOf(*event).GetInternalCollection(), kConfiguration);
    Powerups::AssignPowerupConfiguration(static_cast<PowerupConfiguration>(configuration));
}

void CleanupEvent::Apply() { RequireEvent()->Cleanup(); }

std::optional<gamecore::EngineThing> CleanupEvent::Gives() const {
    const std::shared_ptr<GameCore::Event> event = get_Event();
    return gamecore::EngineThing{gamecore::Taken::EngineEvent, event != nullptr ? event->get_EngineEventHandle() : nullptr};
}

}  // namespace GameCore::Activities::Event::Components
