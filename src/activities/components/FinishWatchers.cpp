/*
 * Everything here turns on the finish reason kept in the entrant's scoring state. FinishEntrant
 * and the two message listeners write it, while EntrantFinished subscribes to its changes and
 * closes once the reason fits its mask. The steps share no other state, so a write made by one
 * step can end a wait opened by another. The scoring state must already be prepared when
 * EntrantFinished runs.
 */
#include "activities/components/FinishWatchers.h"

#include "activities/components/EntrantParts.h"
#include "gameplay/EntrantInfo.h"
#include "gameplay/Opponent.h"
#include "gameplay/ScoringState.h"

namespace GameCore::Activities::Entrant::Components {

using gamecore::components::StateOf;

// ---- EntrantFinished ----

bool EntrantFinished::Matches(FinishReason reason, FinishReason mask) {
    const auto bits = static_cast<uint32_t>(reason);
    // Zero is ruled out first because it would pass the bit test against any mask. With mask 0x6,
    // reason 0x2 matches, but 0xA does not: 0x6 & 0xA leaves 0x2, which is not 0xA.
    return bits != 0 && (static_cast<uint32_t>(mask) & bits) == bits;
}

void EntrantFinished::Execute(const Workflow::ContextPtr& context) {
    std::shared_ptr<ScoringState> state = RequireEntrant()->get_ScoringState();
    gamecore::Deref(state.get(), "the entrant's scoring state (not prepared)");
    StopListening();  // a run still open when scheduled again
    state->add_FinishReasonChanged<&EntrantFinished::OnFinishReasonChanged>(SharedAs<EntrantFinished>());
    Watched = state;
    if (Matches(state->get_FinishReason(), Mask)) return;  // ends at once; its close withdraws the handler
    OpenWait(context);
}

void EntrantFinished::OnFinishReasonChanged(const std::shared_ptr<ScoringState>& sender, const std::shared_ptr<gamecore::EventArgs>&) {
    std::shared_ptr<ScoringState> state = Watched.lock();
    if (state == nullptr || state != sender) return;  // withdrawn during this notification
    if (Matches(state->get_FinishReason(), Mask)) Close();
}

void EntrantFinished::StopListening() {
    std::shared_ptr<ScoringState> state = Watched.lock();
    // Emptied before the handler comes off, so a repeated call finds nothing to remove; the locked
    // pointer keeps the state alive until the removal is done.
    Watched.reset();
    if (state != nullptr) state->remove_FinishReasonChanged<&EntrantFinished::OnFinishReasonChanged>(this);
}

// ---- FinishEntrant, EntrantInterupt, EntrantExtrapolate ----

void FinishEntrant::Execute(const Workflow::ContextPtr&) {
    ScoringState& state = StateOf(*RequireEntrant());
    if (KeepEarlierReason && state.get_HasFinishReason()) return;
    state.set_FinishReason(Reason);
}

void EntrantInterupt::OnExecute(const Workflow::ContextPtr&) {}

void EntrantInterupt::OnMessage(const std::shared_ptr<Messages::OnInterupt>&) { StateOf(*RequireEntrant()).set_FinishReason(Reason); }

void EntrantExtrapolate::OnExecute(const Workflow::ContextPtr&) {}

void EntrantExtrapolate::OnMessage(const std::shared_ptr<Messages::OnExtrapolate>&) {
    std::shared_ptr<EntrantInfo> entrant = RequireEntrant();
    if (dynamic_cast<Opponents::LocalArtificalOpponent*>(entrant->get_Opponent().get()) == nullptr) return;
    StateOf(*entrant).set_FinishReason(FinishReason::kReason_DidNotFinish);
}

}  // namespace GameCore::Activities::Entrant::Components
