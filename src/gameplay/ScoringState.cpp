/*
 * Keeps an entrant's finish reason and duration, and notifies handlers whenever the reason is
 * assigned. The queries read through the virtual getters, so an override in a derived state
 * changes their answers too.
 */
#include "gameplay/ScoringState.h"

namespace GameCore {

namespace {
constexpr uint32_t kFinishedBit = 0x2;

uint32_t Bits(FinishReason reason) { return static_cast<uint32_t>(reason); }
}  // namespace

ScoringState::ScoringState() : EventTimer(std::make_shared<Timers::StopWatch>()) {}

void ScoringState::set_FinishReason(FinishReason reason) {
    FinishReason_ = reason;
    OnFinishReasonChanged();
}

void ScoringState::OnFinishReasonChanged() {
    if (FinishReasonChanged.Empty()) return;
    auto self = SharedAs<ScoringState>();  // a handler may drop the last other owner
    FinishReasonChanged.Raise(self, gamecore::EventArgs::Empty());
}

// Reason 0x2 with mask 0x6 leaves 0x2, which differs from the mask, so the answer is false.
bool ScoringState::IsFinishReason(FinishReason mask) const { return (Bits(get_FinishReason()) & Bits(mask)) == Bits(mask); }

bool ScoringState::get_HasFinishReason() const { return (Bits(get_FinishReason()) & kFinishedBit) != 0; }

uint32_t ScoringState::get_EventDurationInMilliseconds() const {
    return StoredDuration != 0 ? StoredDuration : EventTimer->get_ElapsedTicks();
}

float ScoringState::get_EventDurationInSeconds() const {
    // Converted to float before dividing, so 1500 milliseconds give 1.5, not 1.
    return static_cast<float>(get_EventDurationInMilliseconds()) / 1000.0f;
}

void ScoringState::Reset() {
    EventTimer->Reset();
    FinishReason_ = FinishReason::kReason_Unknown;
}

void ScoringState::Dispose(bool /*disposing*/) { IsDisposed = true; }

}  // namespace GameCore
