/*
 * Grid indexes pass through these steps by way of each entrant's opponent: OrderGrid sends them to
 * the engine and overwrites them from its answer, and PlaceGrid reads them to pick slots.
 * PlaceGrid sees the ordered indexes only if OrderGrid has closed before PlaceGrid's children are
 * collected, as that is when the warps are built. PrepareGrid touches no index; it readies
 * opponents and sets driver and traffic values.
 */
#include "activities/components/StartingGrid.h"

#include <algorithm>

#include "activities/components/PostRace.h"
#include "activities/components/Records.h"
#include "core/Trace.h"
#include "engine/events/InternalOpponent.h"
#include "engine/events/Marshal.h"
#include "engine/world/AttributeReader.h"
#include "engine/world/Grid.h"
#include "engine/world/Vehicle.h"
#include "engine/world/WorldServices.h"
#include "gameplay/EntrantInfo.h"
#include "gameplay/Event.h"
#include "gameplay/Opponent.h"
#include "workflow/ActivityExecutionContext.h"

namespace GameCore::Activities::Components {

WarpTo::WarpTo() : Position(UMath::Vector3::get_kZero()), Direction(UMath::Vector3::get_kZero()) {}

void WarpTo::Execute(const Workflow::ContextPtr&) {
    // A wrapper can exist while its engine pointer is null, so both are tested; the shared pointer
    // goes first because the second test calls through it.
    auto absent = [](const std::shared_ptr<UMath::Vector3>& vector) { return vector == nullptr || vector->Pointer() == nullptr; };
    if (absent(Position) || absent(Direction)) {
        gamecore::Trace("CS: {0} has no position or direction to warp to; the car stays where it is", this);
        return;
    }
    std::shared_ptr<GameCore::Vehicle> car = Vehicle;  // held across the engine call
    if (car == nullptr || car->Pointer() == nullptr) {
        // One missing car costs its driver the warp, not every entrant the event.
        gamecore::Trace("CS: {0} has no car to warp; skipped", this);
        return;
    }
    car->WarpTo(Position, Direction, Speed);
}

}  // namespace GameCore::Activities::Components

namespace GameCore::Activities::Event::Components {

namespace {
/// A percent attribute as a fraction, at most 1.0.
float Fraction(int32_t percent) { return std::min(static_cast<float>(percent) / 100.0f, 1.0f); }
}  // namespace

// Returns without closing: the step stays open until OnMessage brings the engine's answer. The
// packet is filled completely before the engine sees it.
void OrderGrid::OnExecute(const Workflow::ContextPtr&) {
    std::shared_ptr<GameCore::Event> event = RequireEvent();
    auto packet = std::make_shared<EventGridPacket>();
    const EntrantList entrants = event->get_Entrants();  // a copy: the host may dispose the event from inside a read
    for (const std::shared_ptr<EntrantInfo>& entrant : entrants)
        packet->AddOpponent(entrant->get_PersonaId(), entrant->get_Opponent()->get_GridIndex());
    std::shared_ptr<Marshal> bridge = Marshal::Get();
    gamecore::Deref(bridge.get(), "the session bridge").OrderEventGrid(packet);
}

// Indexes are looked up by persona id, not by list position, so the packet's order need not match
// the entrants'.
void OrderGrid::OnMessage(const std::shared_ptr<Messages::OnGridOrdered>& message) {
    std::shared_ptr<GameCore::Event> event = RequireEvent();
    std::shared_ptr<EventGridPacket> grid = gamecore::Deref(message.get(), "grid-ordered message").get_Grid();
    const EventGridPacket& order = gamecore::Deref(grid.get(), "the ordered grid");
    const EntrantList entrants = event->get_Entrants();  // a copy: the host may dispose the event from inside a read
    for (const std::shared_ptr<EntrantInfo>& entrant : entrants)
        entrant->get_Opponent()->set_GridIndex(order.GetGridIndex(entrant->get_PersonaId()));
    // Closing comes after the whole loop, so a step that waits for this one finds every index
    // written.
    Close();
}

void PrepareGrid::Execute(const Workflow::ContextPtr&) {
    std::shared_ptr<GameCore::Event> event = RequireEvent();
    const std::shared_ptr<InternalCollection>& record = gamecore::components::AttributesOf(*event).GetInternalCollection();
    using gamecore::attrib::ReadValue;
    const EntrantList entrants = event->get_Entrants();  // a copy: the host may dispose the event from inside a call
    for (const std::shared_ptr<EntrantInfo>& entrant : entrants) {
        Opponent& opponent = *entrant->get_Opponent();
        // Skipped before the ledger is asked, so an opponent that is not ready gets no clean-up
        // entry from this run.
        if (!opponent.IsStatus(OpponentStatus::kOpponent_Ready)) continue;
        // A false answer leaves the whole method, not just this entrant: the remaining drivers and
        // the traffic density stay untouched. The entrant's address is part of the key, which
        // gives each entrant an entry of its own.
        if (!Took({gamecore::Taken::Driver, entrant.get()},
                  [&] { return std::make_shared<GameCore::Activities::Entrant::Components::CleanupAfterEvent>(event, entrant); }))
            return;
        opponent.Prepare();
        InternalOpponent& driver = gamecore::Deref(opponent.get_InternalOpponent().get(), "the opponent's engine driver");
        // Read again for every entrant, as the engine's record may change between calls.
        driver.SetBaseSkill(Fraction(ReadValue<int32_t>(record, kBaseSkill)));
        // Unsigned, so this fraction stays between 0 and 1: 25 gives 0.25 and 250 is cut to 1.0.
        // The signed skill and ranking bias can fall below zero: -20 gives -0.2.
        driver.SetBaseShortcutTakingChance(Fraction(ReadValue<uint16_t>(record, kShortcutChance)));
        driver.SetRankingBiasShortcutChance(Fraction(ReadValue<int16_t>(record, kRankingBias)));
    }
    // Handed over as read, without the percent scaling, and also when no opponent was ready.
    Traffic::SetTrafficDensity(ReadValue<uint16_t>(record, kTrafficDensity));
}

// Building happens here because Execute schedules just what Warps already holds. Without the
// clear, a second run with 4 entrants would hold 8 warps and schedule the old ones again.
void PlaceEntrants::OnGetChildren(std::vector<Workflow::ElementPtr>& children) {
    Warps.clear();  // a run warps the entrants of its own moment only
    CreateWarps();
    children.insert(children.end(), Warps.begin(), Warps.end());
}

void PlaceEntrants::Execute(const Workflow::ContextPtr& context) {
    for (const auto& warp : Warps) context->ScheduleActivity(warp);
}

// Slot and car are chosen now, not when a warp runs: a grid index changed later does not move a
// warp already built.
void PlaceGrid::CreateWarps() {
    std::shared_ptr<GameCore::Event> event = RequireEvent();
    Data::Collection& layout = gamecore::components::LayoutOf(*event);
    gamecore::components::Place start = gamecore::components::ReadPlace(gamecore::components::ReadKey(layout, Attrib::Gen::gameplay::kStartLocation));
    auto grid = std::make_shared<Grid>(start.position, start.direction);
    const EntrantList entrants = event->get_Entrants();  // a copy: the host may dispose the event from inside a read
    for (const std::shared_ptr<EntrantInfo>& entrant : entrants) {
        const std::shared_ptr<Opponent>& opponent = entrant->get_Opponent();
        // A new Location for each entrant keeps one warp's vectors apart from those of the next
        // slot.
        auto location = std::make_shared<Location>();
        auto warp = GameCore::Activities::Components::WarpTo::CreateDefault();
        const int32_t gridIndex = opponent->get_GridIndex();
        grid->GetLocation(gridIndex, location);
        warp->set_Position(location->GetPosition());
        warp->set_Direction(location->GetDirection());
        // The car may be null here; the warp is still made, and its own Execute skips it.
        warp->set_Vehicle(opponent->get_Vehicle());
        gamecore::Trace("Placing {0} in grid index {1}", opponent->get_OpponentName(), gridIndex);
        Warps.push_back(std::move(warp));
    }
}

}  // namespace GameCore::Activities::Event::Components
