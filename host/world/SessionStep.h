#pragma once
// The session's per-frame step: what the engine answers in a later frame. It posts the
// grid-ordered message for each grid order asked since the last step, hands the players
// that joined to the module's opponent registry, advances the loading monitor (a load runs
// for a while; a block it raised lifts by itself) and runs the flasher front end (display
// time, then shown, dismissed and finished reported to the module's flasher manager).
// It reaches the module only through its exposed-type list.

#include <cstdint>
#include <memory>
#include <optional>

namespace gchost {

class Module;
class FrameDriver;

void StepSession(const Module& module, double step);

struct HostOpponent;
/// Hands a human player's engine driver to the module's opponent registry, as the engine
/// does when a player joins (AddLocalHumanOpponent or AddRemoteHumanOpponent), and notes it
/// on the roster (refused when the module answers null) with the event running then, as the
/// module's trace told it. False
/// when the module has no registry yet; the next session step tries again.
bool JoinRegistry(const Module& module, HostOpponent& opponent);

/// Takes a driver out of the module's opponent registry (RemoveById with its id), as the
/// engine does for every driver it removes, when the module has a registry, and notes on the
/// roster that it left (`leftSession`: it left the session, not only the registry).
void LeaveRegistry(const Module& module, const HostOpponent& opponent, bool leftSession = false);

/// A player leaves the session, as the engine reports it: the driver is marked disconnected
/// (kept, since the event's entrant may still ask it), leaves the engine's list of drivers and
/// leaves the module's registry (LeaveRegistry).
void LeaveSession(const Module& module, HostOpponent& opponent);

/// A frame driver that runs StepSession every frame.
std::unique_ptr<FrameDriver> MakeSessionDriver();

}  // namespace gchost
