#pragma once
// Putting the entrants of a race on the starting grid: the engine orders the grid from the
// entrants' grid indexes and answers with a message; the ready opponents get the event's
// skill and shortcut settings and the world its traffic density; every entrant's car is
// warped to its grid slot, all in one pass, through one warp per entrant.

#include <memory>
#include <vector>

#include "activities/components/Component.h"
#include "bus/messages/OnGridOrdered.h"
#include "workflow/MessageHandlerActivity.h"

namespace UMath {
class Vector3;
}
namespace GameCore {
class Vehicle;
}

namespace GameCore::Activities::Components {

/// Moves one vehicle to a stored position and direction, at speed 0 (nothing sets the
/// speed). A warp whose position or direction is absent (never given, or a null value from
/// the engine) is skipped with one trace line, and so is a warp without a vehicle (the
/// engine gave the driver no car): the other drivers' warps still run.
class WarpTo : public GameCore::Workflow::WorkflowElement {
public:
    GC_CLASS_NAME("GameCore.Activities.Components.WarpTo")
    /// Position and direction start as the engine's zero vector.
    WarpTo();
    static std::shared_ptr<WarpTo> CreateDefault() { return std::make_shared<WarpTo>(); }

    void set_Position(std::shared_ptr<UMath::Vector3> position) { Position = std::move(position); }
    void set_Direction(std::shared_ptr<UMath::Vector3> direction) { Direction = std::move(direction); }
    void set_Vehicle(std::shared_ptr<GameCore::Vehicle> vehicle) { Vehicle = std::move(vehicle); }
    void Execute(const GameCore::Workflow::ContextPtr& context) override;

private:
    std::shared_ptr<UMath::Vector3> Position;
    std::shared_ptr<UMath::Vector3> Direction;
    float Speed = 0.0f;
    std::shared_ptr<GameCore::Vehicle> Vehicle;
};

}  // namespace GameCore::Activities::Components

namespace GameCore::Activities::Event::Components {

/// Hands the engine every entrant's (persona id, grid index), in entrant order, and waits;
/// the first grid-ordered message on its port writes the engine's index into every
/// entrant's opponent and ends the wait. The message is taken as it comes: an entrant the
/// engine's packet lacks gets whatever the packet answers for it.
class OrderGrid : public MessageHandler<GameCore::Messages::OnGridOrdered> {
public:
    GC_CLASS_NAME("GameCore.Activities.Event.Components.OrderGrid")
    using MessageHandler::MessageHandler;
    void OnExecute(const GameCore::Workflow::ContextPtr& context) override;
    void OnMessage(const std::shared_ptr<GameCore::Messages::OnGridOrdered>& message) override;
};

/// Each entrant whose opponent is ready is prepared and given the event's base skill, base
/// shortcut chance and ranking-bias shortcut chance (percent over 100, at most 1.0, with no
/// lower bound); then the world takes the event's traffic density. A driver prepared is
/// recorded, with its clean-up, in the event's ledger (see Event::get_Ledger) before the
/// engine hears of it; once that ledger has given back (the event has ended) no driver is
/// prepared.
class PrepareGrid : public Component, private gamecore::KeepsLedger {
public:
    GC_CLASS_NAME("GameCore.Activities.Event.Components.PrepareGrid")
    static constexpr uint32_t kBaseSkill = 0x88a7e3be;       // signed 32-bit percent
    static constexpr uint32_t kShortcutChance = 0x05552555;  // unsigned 16-bit percent
    static constexpr uint32_t kRankingBias = 0x6fc6516e;     // signed 16-bit percent
    static constexpr uint32_t kTrafficDensity = 0x90aece0f;  // unsigned 16-bit
    using Component::Component;
    void Execute(const GameCore::Workflow::ContextPtr& context) override;
};

/// Base of the steps that move every entrant's car at once: when scheduled it makes its
/// warps (CreateWarps, which starts from an empty list: a run makes its own), which become
/// its children; its run schedules them all and ends when the last has ended.
class PlaceEntrants : public Component {
public:
    using Component::Component;
    void OnGetChildren(std::vector<GameCore::Workflow::ElementPtr>& children) override;
    void Execute(const GameCore::Workflow::ContextPtr& context) override;
    [[nodiscard]] const std::vector<std::shared_ptr<GameCore::Activities::Components::WarpTo>>& get_Warps() const { return Warps; }

protected:
    virtual void CreateWarps() = 0;

    std::vector<std::shared_ptr<GameCore::Activities::Components::WarpTo>> Warps;
};

/// Lays the grid out from the event's start location and warps every entrant to the slot
/// of its grid index (tracing "Placing {0} in grid index {1}").
class PlaceGrid : public PlaceEntrants {
public:
    GC_CLASS_NAME("GameCore.Activities.Event.Components.PlaceGrid")
    using PlaceEntrants::PlaceEntrants;

protected:
    void CreateWarps() override;
};

}  // namespace GameCore::Activities::Event::Components
