/*
 * Ends an entrant's race one step at a time, each step looking up its entrant and event afresh
 * when it runs. Arbitration and the post-race screen act on the local player and return early for
 * other drivers. The screen and clean-up steps also work through the graph's ledger: one enters
 * the screen and later settles it, the other gives back whatever is left before the driver goes.
 * Their engine-side undo sits in Apply, which they reach through ApplyOnce.
 */
#include "activities/components/PostRace.h"

#include "activities/components/EntrantParts.h"
#include "bus/Net.h"
#include "core/Errors.h"
#include "core/Trace.h"
#include "engine/events/Hud.h"
#include "gameplay/EntrantInfo.h"
#include "gameplay/Event.h"
#include "gameplay/IScoringMethod.h"
#include "gameplay/Opponent.h"
#include "gameplay/ScoringState.h"
#include "net/Arbitration.h"

namespace GameCore::Activities::Entrant::Components {

using gamecore::components::LocalPlayerOf;
using gamecore::components::ScoringOf;

void Conclude::Execute(const Workflow::ContextPtr&) { RequireEntrant()->Conclude(ScoringOf(*RequireEvent())); }

void ReportEntrantFinished::Execute(const Workflow::ContextPtr&) {
    if (gamecore::components::StateOf(*RequireEntrant()).IsFinishReason(FinishReason::kReason_CrossedFinish)) Net::EntrantCrossedFinish();
}

void ArbitrateWithServer::Execute(const Workflow::ContextPtr&) {
    std::shared_ptr<GameCore::Event> event = RequireEvent();
    std::shared_ptr<EntrantInfo> entrant = RequireEntrant();
    // Tested before the record is filled, so the scoring method builds none for other drivers.
    if (LocalPlayerOf(*entrant) == nullptr) return;
    std::shared_ptr<Arbitration::Packet> record = ScoringOf(*event)->FillArbitrationRecord(entrant);
    if (record == nullptr) return;
    // A refusal leaves only the trace line; the step still ends normally.
    if (!event->Arbitrate(record)) gamecore::Trace("CS: The engine refused the arbitration record of {0}.", entrant->ToString());
}

void PostEventScreen::OnExecute(const Workflow::ContextPtr&) {
    std::shared_ptr<EntrantInfo> entrant = RequireEntrant();
    const Opponents::LocalHumanOpponent* player = LocalPlayerOf(*entrant);
    if (player == nullptr) return;
    RequireEvent()->CreateArbitratedPacket();
    // The step hands itself to the ledger as the undo. When the entry is not taken, the gadget
    // stays hidden and a first run keeps the mark set by the constructor, so OnMessage has nothing
    // to hide.
    if (!Took({gamecore::Taken::PostRaceScreen, entrant.get()}, [this] { return SharedAs<PostEventScreen>(); })) return;
    Rearm();  // before the engine hears of it: a failed switch is undone too
    gamecore::components::HudOf(*player).EnableGadget(kGadget, true);
}

void PostEventScreen::OnMessage(const std::shared_ptr<Messages::OnResumePostrace>&) {
    std::shared_ptr<EntrantInfo> entrant = RequireEntrant();
    // Does not depend on the screen having been shown: the packet is made before the ledger is
    // asked, so it may exist without the gadget.
    if (LocalPlayerOf(*entrant) != nullptr) RequireEvent()->ClearArbitratedPacket();
    // Hidden before its entry is settled: a hide whose engine call fails faults the step and
    // leaves the entry for the graph's give-back, which hides the screen then; that is the
    // give-back the step handed to those tried again, so the screen is hidden once.
    if (!get_Applied()) ApplyOnce();
    GaveBack({gamecore::Taken::PostRaceScreen, entrant.get()});
    Close();
}

// Uses get_Entrant with a null test, so a step without an entrant still names its kind of entry,
// with a null handle.
std::optional<gamecore::EngineThing> PostEventScreen::Gives() const {
    const std::shared_ptr<EntrantInfo> entrant = get_Entrant();
    return gamecore::EngineThing{gamecore::Taken::PostRaceScreen, entrant != nullptr ? gamecore::components::HudHandleOf(*entrant) : nullptr};
}

// Looks the player up again instead of keeping a pointer from OnExecute; with no local player
// there is nothing to hide.
void PostEventScreen::Apply() {
    if (const Opponents::LocalHumanOpponent* player = LocalPlayerOf(*RequireEntrant()))
        gamecore::components::HudOf(*player).EnableGadget(kGadget, false);
}

void CleanupAfterEvent::Execute(const Workflow::ContextPtr&) {
    std::shared_ptr<EntrantInfo> entrant = RequireEntrant();
    // The driver is cleaned up once: not when the graph's ledger has given it back already.
    const bool held = GiveBackSince(
        {gamecore::Taken::Driver, entrant.get()},
        [&entrant] {
            gamecore::Trace("CS: The graph of {0} ended without giving back all that the event took of its entrant: the rest is released",
                            entrant->ToString());
        },
        [this, &entrant](const std::shared_ptr<gamecore::Undo>& undo, const std::exception& error) {
            // A failed release is traced and passed to GiveBackLater together with the event and
            // the entrant it may still need.
            gamecore::Trace("CS: {0}: the release step {1} failed: {2}", this, Event::Components::DescribeUndo(*undo), gamecore::DescribeError(error));
            gamecore::GiveBackLater(undo, {get_Event(), entrant}, Event::Components::UndoText(*undo));
        });
    // Comes after the give-back, because the later changes are undone while the driver is still
    // there.
    if (held) ApplyOnce();
}

std::optional<gamecore::EngineThing> CleanupAfterEvent::Gives() const {
    const std::shared_ptr<EntrantInfo> entrant = get_Entrant();
    return gamecore::EngineThing{gamecore::Taken::Driver, entrant != nullptr ? gamecore::components::DriverHandleOf(*entrant) : nullptr};
}

void CleanupAfterEvent::Apply() {
    std::shared_ptr<EntrantInfo> entrant = RequireEntrant();
    // The two paths exclude each other: with a scoring state the entrant's own Cleanup does the
    // work, without one the driver is cleaned up directly.
    if (entrant->get_ScoringState() != nullptr) {
        entrant->Cleanup();
        return;
    }
    std::shared_ptr<Opponent> driver = entrant->get_Opponent();  // held across the engine call
    gamecore::Deref(driver.get(), "CleanupAfterEvent: the entrant's driver").Cleanup();
}

}  // namespace GameCore::Activities::Entrant::Components
