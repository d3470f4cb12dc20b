#pragma once
// What the entrant components reach through an entrant: whether it is the local player (the
// one whose driver is this machine's human player), its scoring state, the event's scoring
// method and the player's HUD. A part that a component needs and that is missing (an
// entrant not prepared, an event disposed, a player without a HUD) is the null-reference
// error naming it, never a read through null.

#include <cstdint>
#include <memory>
#include <string>

#include "core/Ledger.h"

namespace GameCore {
class EntrantInfo;
class Event;
class Hud;
class IScoringMethod;
class ScoringState;
namespace Opponents {
class LocalHumanOpponent;
}
}  // namespace GameCore

namespace gamecore::components {

/// The entrant's driver as the local player, or null for any other driver.
GameCore::Opponents::LocalHumanOpponent* LocalPlayerOf(const GameCore::EntrantInfo& entrant);
/// The entrant's scoring state.
GameCore::ScoringState& StateOf(const GameCore::EntrantInfo& entrant);
/// The event's scoring method, a reference of the caller's own: the method's operations
/// reach the engine, and a host that disposes the event from inside one of those calls
/// lets go of the event's reference, so the caller keeps this one to the end of its call.
std::shared_ptr<GameCore::IScoringMethod> ScoringOf(const GameCore::Event& event);
/// The player's HUD.
GameCore::Hud& HudOf(const GameCore::Opponents::LocalHumanOpponent& player);
/// One gadget switched by a HUD or gadget toggle (Enable 0x1, Disable 0x2, Dispose 0x6):
/// shown when bit 0x1 is set, else hidden; then disposed when any bit of 0x6 is set, so
/// Disable disposes as well. Two calls of a give-back (gamecore::GiveBackCall), each made
/// once whatever becomes of the other.
void ToggleGadget(GameCore::Hud& hud, const std::string& name, uint32_t toggle);

/// The engine objects a give-back of the entrant's names (null when there is none): its
/// driver, and the local player's HUD (null for any other entrant).
const void* DriverHandleOf(const GameCore::EntrantInfo& entrant);
const void* HudHandleOf(const GameCore::EntrantInfo& entrant);
/// A gadget as a give-back names it: the HUD and the name's hash.
gamecore::EngineThing GadgetThing(const GameCore::EntrantInfo& entrant, const std::string& name);

}  // namespace gamecore::components
