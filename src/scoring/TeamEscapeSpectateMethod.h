#pragma once
// GameCore.Spectate.TeamEscapeSpectateMethod: whom a busted team-escape player watches
// until it respawns beside that team mate. The host asks for the vehicle to show at every
// frame of spectating; the player's graph clears the choice when it switches the camera
// and reads it when spectating ends.
//
// The choice: the nearest spectatable team mate ahead (the smallest fraction of the course
// at or above the player's own), else the nearest behind (the largest below it), else the
// player itself; on equal fractions the later entrant of the list. A chosen team mate is
// kept while it stays spectatable, even when another comes nearer.
//
// An entrant without a team-escape state has no fraction and is never chosen; an event
// without the local player's entrant has no one to choose for: the target stays as it was
// and the answer is 0, with a trace.

#include <cstdint>
#include <memory>

#include "core/Object.h"
#include "gameplay/IScoringMethod.h"

namespace GameCore::Spectate {

class TeamEscapeSpectateMethod : public gamecore::Object, public ISpectateMethod {
public:
    GC_CLASS_NAME("GameCore.Spectate.TeamEscapeSpectateMethod")

    void ClearTarget() override { target = nullptr; }
    [[nodiscard]] const std::shared_ptr<EntrantInfo>& get_Target() const override { return target; }
    /// Keeps or chooses the target; the world id of its vehicle (0, with a trace, when it
    /// has none).
    uint32_t UpdateTarget(const std::shared_ptr<Event>& event) override;

private:
    std::shared_ptr<EntrantInfo> target;  // one of the event's entrants
};

}  // namespace GameCore::Spectate
