/*
 * Finds the parts of an entrant or event that components act on, and switches gadgets on a HUD.
 * Lookups that return a reference go through Deref, so a missing part raises an error there. The
 * handle lookups instead pass null along from whichever link is missing, and GadgetThing builds on
 * them. It hashes a gadget's name just as ToggleGadget does, so both give one gadget the same
 * number.
 */
#include "activities/components/EntrantParts.h"

#include <functional>

#include "core/Errors.h"
#include "engine/events/Hud.h"
#include "engine/events/InternalOpponent.h"
#include "gameplay/EntrantInfo.h"
#include "gameplay/Event.h"
#include "gameplay/Opponent.h"
#include "gameplay/ScoringState.h"

namespace gamecore::components {

// The cast decides by the driver's actual type; an entrant without a driver gives null as well.
GameCore::Opponents::LocalHumanOpponent* LocalPlayerOf(const GameCore::EntrantInfo& entrant) {
    return dynamic_cast<GameCore::Opponents::LocalHumanOpponent*>(entrant.get_Opponent().get());
}

// The entrant keeps ownership; preparing its scoring again replaces the state, so don't hold the
// reference across that.
GameCore::ScoringState& StateOf(const GameCore::EntrantInfo& entrant) {
    return Deref(entrant.get_ScoringState().get(), "the entrant's scoring state (not prepared)");
}

std::shared_ptr<GameCore::IScoringMethod> ScoringOf(const GameCore::Event& event) {
    std::shared_ptr<GameCore::IScoringMethod> method = event.get_ScoringMethod();
    Deref(method.get(), "the event's scoring method (the event is disposed)");
    return method;
}

GameCore::Hud& HudOf(const GameCore::Opponents::LocalHumanOpponent& player) { return Deref(player.get_Hud().get(), "the player's HUD"); }

void ToggleGadget(GameCore::Hud& hud, const std::string& name, uint32_t toggle) {
    const uint64_t which = std::hash<std::string>{}(name);
    // Toggle 0x1 passes true, and 0x1 & 0x6 is 0, so nothing is disposed; 0x2 passes false, and
    // 0x2 & 0x6 is 0x2, so disposal follows.
    GiveBackCall("Hud.EnableGadget", which, [&] { hud.EnableGadget(name, (toggle & 0x1u) != 0); });
    if ((toggle & 0x6u) != 0) GiveBackCall("Hud.DisposeGadget", which, [&] { hud.DisposeGadget(name); });
}

const void* DriverHandleOf(const GameCore::EntrantInfo& entrant) {
    const std::shared_ptr<GameCore::Opponent>& driver = entrant.get_Opponent();
    const GameCore::InternalOpponent* peer = driver != nullptr ? driver->get_InternalOpponent().get() : nullptr;
    return peer != nullptr ? peer->Pointer() : nullptr;
}

const void* HudHandleOf(const GameCore::EntrantInfo& entrant) {
    const GameCore::Opponents::LocalHumanOpponent* player = LocalPlayerOf(entrant);
    const GameCore::Hud* hud = player != nullptr ? player->get_Hud().get() : nullptr;
    return hud != nullptr ? hud->Pointer() : nullptr;
}

EngineThing GadgetThing(const GameCore::EntrantInfo& entrant, const std::string& name) {
    return {Taken::Gadget, HudHandleOf(entrant), std::hash<std::string>{}(name)};
}

}  // namespace gamecore::components
