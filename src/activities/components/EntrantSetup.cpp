#include "activities/components/EntrantSetup.h"

#include <functional>
#include <string>

#include "activities/components/TearDownStep.h"
#include "activities/components/EntrantParts.h"
#include "activities/components/PlayerControls.h"
#include "activities/components/Records.h"
#include "core/EngineCounts.h"
#include "core/Errors.h"
#include "core/Format.h"
#include "engine/events/Marshal.h"
#include "engine/world/Vehicle.h"
#include "engine/world/AttributeReader.h"
#include "gameplay/EntrantInfo.h"
#include "gameplay/Event.h"
#include "gameplay/Opponent.h"
#include "gameplay/ScoringState.h"
#include "workflow/ActivityExecutionContext.h"

namespace GameCore::Activities::Entrant::Components {

using gamecore::components::LocalPlayerOf;

void PrepareScoringMethod::Execute(const Workflow::ContextPtr&) {
    const std::shared_ptr<GameCore::Event> event = RequireEvent();
    const std::shared_ptr<EntrantInfo> entrant = RequireEntrant();
    entrant->PrepareScoring(gamecore::components::ScoringOf(*event));
    // The preparation calls the engine, and the host may dispose the event from inside one
    // of those calls, before the entrant holds its new state: the disposal, which disposes
    // every entrant's state (taking down what each shows), then missed this one.
    if (event->get_IsDisposed())
        if (const std::shared_ptr<ScoringState>& state = entrant->get_ScoringState()) state->Dispose();
}

namespace {
/// A name as the ledger tells things apart (a null name as 0).
uint64_t NameKey(const gamecore::NullableString& name) { return name ? std::hash<std::string>{}(*name) + 1 : 0; }

/// What the entrant's driver holds in the slot, for the ledger.
gamecore::LedgerKey BehaviorKey(const EntrantInfo& entrant, const gamecore::NullableString& slot) {
    return {gamecore::Taken::Behavior, &entrant, NameKey(slot)};
}
}  // namespace

void LockEntrant::Execute(const Workflow::ContextPtr& context) {
    std::shared_ptr<GameCore::Vehicle> vehicle = RequireEntrant()->get_Opponent()->get_Vehicle();
    Child = std::make_shared<Activities::Components::LockVehicle>(std::move(vehicle), Lock);
    Child->KeepLedgerOf(*this);  // the child pins or unpins, and records or settles
    context->ScheduleActivity(Child);
}

void LockEntrant::Apply() {
    std::make_shared<Activities::Components::LockVehicle>(RequireEntrant()->get_Opponent()->get_Vehicle(), Lock)->Apply();
}

std::optional<gamecore::EngineThing> LockEntrant::Gives() const {
    const std::shared_ptr<EntrantInfo> entrant = get_Entrant();
    const Opponent* driver = entrant != nullptr ? entrant->get_Opponent().get() : nullptr;
    const Vehicle* car = driver != nullptr ? driver->get_CachedVehicle().get() : nullptr;
    return gamecore::EngineThing{gamecore::Taken::Pin, car != nullptr ? car->Pointer() : nullptr};
}

bool LockEntrant::get_Applied() const { return TearDownStep::get_Applied() || (Child != nullptr && Child->get_Applied()); }

std::string LockEntrant::ToString() const {
    std::shared_ptr<EntrantInfo> entrant = get_Entrant();
    return gamecore::Format("LockOpponent: {0} - {1}", entrant ? entrant->ToString() : std::string(), Lock);
}

EnableHud::EnableHud(const std::shared_ptr<GameCore::Event>& event, const std::shared_ptr<GameCore::EntrantInfo>& entrant, HudToggle toggle)
    : Component(event, entrant), Toggle(toggle), Record(event ? event->get_Attributes() : nullptr) {}

void EnableHud::Execute(const Workflow::ContextPtr&) {
    std::shared_ptr<EntrantInfo> entrant = RequireEntrant();
    const gamecore::LedgerKey hud{gamecore::Taken::Hud, entrant.get()};
    if (Toggle == HudToggle::Dispose) {
        if (!GivesBack(hud)) return;
    } else if (!Took(hud, [&] { return std::make_shared<EnableHud>(get_Event(), entrant, HudToggle::Dispose); })) return;
    ApplyOnce();
}

std::optional<gamecore::EngineThing> EnableHud::Gives() const {
    const std::shared_ptr<EntrantInfo> entrant = get_Entrant();
    return gamecore::EngineThing{gamecore::Taken::Hud, entrant != nullptr ? gamecore::components::HudHandleOf(*entrant) : nullptr};
}

void EnableHud::Apply() {
    const Opponents::LocalHumanOpponent* player = LocalPlayerOf(*RequireEntrant());
    if (player == nullptr) return;
    Hud& hud = gamecore::components::HudOf(*player);
    const std::shared_ptr<Data::Collection> attributes = Record;  // held across the engine calls
    const std::shared_ptr<InternalCollection>& record = gamecore::Deref(attributes.get(), "EnableHud: the event's record").GetInternalCollection();
    // The length is asked again before each entry; at most the engine cap of entries.
    for (uint32_t i = 0; gamecore::WithinEngineCap(i, gamecore::attrib::ReadLength(record, kGadgets), "HUD gadgets"); ++i)
        gamecore::components::ToggleGadget(hud, gamecore::attrib::ReadText(record, kGadgets, i), static_cast<uint32_t>(Toggle));
}

void EnableGadget::Execute(const Workflow::ContextPtr&) {
    std::shared_ptr<EntrantInfo> entrant = RequireEntrant();
    const Opponents::LocalHumanOpponent* player = LocalPlayerOf(*entrant);
    if (player == nullptr) return;
    // A gadget shown is given back by hiding it (which disposes it).
    const gamecore::LedgerKey gadget{gamecore::Taken::Gadget, entrant.get(), std::hash<std::string>{}(Gadget)};
    auto toggle = [&] { gamecore::components::ToggleGadget(gamecore::components::HudOf(*player), Gadget, static_cast<uint32_t>(Toggle)); };
    auto undo = [&](GadgetToggle back) {
        return [&, back] {
            return std::make_shared<Event::Components::RunOutside>(std::make_shared<EnableGadget>(get_Event(), entrant, Gadget, back),
                                                                   gamecore::components::GadgetThing(*entrant, Gadget));
        };
    };
    if (Toggle != GadgetToggle::Enable) {
        // A gadget the ledger held and the engine could not switch is switched when tried again.
        if (GaveBack(gadget)) Event::Components::GiveBackOrLater(*this, toggle, undo(Toggle), {get_Event(), entrant});
        else toggle();
        return;
    }
    if (!Took(gadget, undo(GadgetToggle::Disable))) return;
    toggle();
}

void HandleTutorial::Execute(const Workflow::ContextPtr&) {
    if (LocalPlayerOf(*RequireEntrant()) == nullptr) return;
    std::shared_ptr<Marshal> bridge = Marshal::Get();
    gamecore::Deref(bridge.get(), "the session bridge").HandleTutorial(static_cast<TutorialSource>(TutorialId));
}

void LoadBehavior::Execute(const Workflow::ContextPtr&) {
    std::shared_ptr<EntrantInfo> entrant = RequireEntrant();
    if (!Took(BehaviorKey(*entrant, Slot), [&] { return std::make_shared<ReleaseBehavior>(get_Event(), entrant, Slot); })) return;
    entrant->get_Opponent()->LoadBehavior(Slot, Behavior);
}

void ReleaseBehavior::Execute(const Workflow::ContextPtr&) {
    // Only the behaviour the graph loaded and has not given back already.
    if (GivesBack(BehaviorKey(*RequireEntrant(), Slot))) ApplyOnce();
}

void ReleaseBehavior::Apply() { RequireEntrant()->get_Opponent()->ReleaseBehavior(Slot); }

std::optional<gamecore::EngineThing> ReleaseBehavior::Gives() const {
    const std::shared_ptr<EntrantInfo> entrant = get_Entrant();
    return gamecore::EngineThing{gamecore::Taken::Behavior, entrant != nullptr ? gamecore::components::DriverHandleOf(*entrant) : nullptr,
                                 NameKey(Slot)};
}

}  // namespace GameCore::Activities::Entrant::Components
