/*
 * Each wait here ends by calling Close, either from a message handler or from a tick. The
 * OnExecute methods are empty because starting needs no work beyond what the base classes do.
 */
#include "activities/components/FreeRoamWaits.h"

#include "engine/events/LoadingMonitor.h"

namespace GameCore::Activities::Components {

// These pair with the header's extern declarations; removing one while its declaration stays can
// break the link.
template class CloseOnReceive<Messages::OnEnterWorld>;
template class CloseOnReceive<Messages::OnEnterSafeHouse>;
template class CloseOnReceive<Messages::OnPursuitBusted>;

namespace {
constexpr uint32_t Bits(PursuitInstigator flags) { return static_cast<uint32_t>(flags); }
}  // namespace

PursuitRequested::PursuitRequested(uint32_t port, PursuitInstigator mask)
    : MessageHandler(port), Mask(static_cast<PursuitInstigator>(Bits(mask) | Bits(PursuitInstigator::kInstigator_Force))) {}

void PursuitRequested::OnExecute(const Workflow::ContextPtr&) {}

void PursuitRequested::OnMessage(const std::shared_ptr<Messages::OnPursuitRequested>& message) {
    const uint32_t causes = Bits(message->get_Instigator());
    // Two tests must pass: a collision request is ignored when the mask lacks collision, and a
    // trespass-only request passes here with a trespass mask but fails the next test.
    if ((Bits(Mask) & causes) == 0) return;
    const uint32_t accepted = Bits(PursuitInstigator::kInstigator_Collision) | Bits(PursuitInstigator::kInstigator_Force);
    if ((causes & accepted) != 0) Close();
}

void WaitForLoading::OnExecute(const Workflow::ContextPtr&) {}

void WaitForLoading::Tick(float) {
    if (!LoadingMonitor::IsLoading()) Close();
}

}  // namespace GameCore::Activities::Components
