/*
 * Connects an entrant's progress to police and driver state in the engine. CopRegions schedules
 * two message listeners that share one counter through separate arguments, and the counter decides
 * when new pursuits and cops are forbidden or allowed. The remaining steps are single calls that
 * change a driver's status flags, blink the hardware or trigger a screen effect.
 */
#include "activities/components/Police.h"

#include "bus/Ports.h"
#include "core/Format.h"
#include "core/Wrapping.h"
#include "engine/world/Cops.h"
#include "engine/world/Effects.h"
#include "engine/world/Gameplay.h"
#include "gameplay/EntrantInfo.h"
#include "gameplay/Opponent.h"
#include "workflow/ActivityExecutionContext.h"

namespace GameCore::Activities::Entrant::Components {

namespace {
/// Whether the trigger message is the entrant's own car at a cop region.
template <typename M>
bool AtOwnCopRegion(EntrantInfo& entrant, const M& message) {
    // The persona is compared first, so the trigger's record is looked up only for the entrant's
    // own messages.
    if (message.get_PersonaId() != entrant.get_PersonaId()) return false;
    return Data::Collection(message.get_TriggerKey()).IsDerivedFrom(CopRegions::kCopRegion);
}
}  // namespace

CopRegions::CopRegions(const std::shared_ptr<GameCore::Event>& event, const std::shared_ptr<GameCore::EntrantInfo>& entrant)
    : Counter(std::make_shared<Workflow::Variable<int32_t>>(0)) {
    const uint32_t port = Ports::get_Gameplay();
    // Both arguments wrap the same Variable, so a count set by one listener is what the other
    // reads next.
    Children[0] = std::make_shared<EnableCops>(event, entrant, port, std::make_shared<Workflow::InOutArgument<int32_t>>(Counter));
    Children[1] = std::make_shared<DisableCops>(event, entrant, port, std::make_shared<Workflow::InOutArgument<int32_t>>(Counter));
}

void CopRegions::Execute(const Workflow::ContextPtr& context) {
    for (const std::shared_ptr<Workflow::WorkflowElement>& child : Children) context->ScheduleActivity(child);
}

void CopRegions::EnableCops::OnExecute(const Workflow::ContextPtr&) {}

void CopRegions::EnableCops::OnMessage(const std::shared_ptr<Messages::OnTriggerEnter>& message) {
    if (!AtOwnCopRegion(*RequireEntrant(), *message)) return;
    const int32_t inside = gamecore::WrapAdd(Counter->Get(), 1);
    Counter->Set(inside);
    // Overlapping regions forbid again on each entry: entering two gives 1, then 2, with a call
    // each time.
    if (inside >= 0) Cops::AllowNewPursuitsAndCops(false);
}

void CopRegions::DisableCops::OnExecute(const Workflow::ContextPtr&) {}

void CopRegions::DisableCops::OnMessage(const std::shared_ptr<Messages::OnTriggerExit>& message) {
    if (!AtOwnCopRegion(*RequireEntrant(), *message)) return;
    const int32_t inside = gamecore::WrapSub(Counter->Get(), 1);
    Counter->Set(inside);
    // Leaving one of two overlapping regions gives 1 and changes nothing; leaving the second gives
    // 0 and lifts the ban.
    if (inside == 0) Cops::AllowNewPursuitsAndCops(true);
}

void SetOpponentStatus::Execute(const Workflow::ContextPtr&) {
    const std::shared_ptr<Opponent>& driver = RequireEntrant()->get_Opponent();
    if (Set) driver->SetStatus(Status);
    else driver->ClearStatus(Status);
}

std::string SetOpponentStatus::ToString() const {
    std::shared_ptr<EntrantInfo> entrant = get_Entrant();
    // Without an entrant the name part is left empty, so the step can still be printed.
    return gamecore::Format("SetStatus: {0} - {1} {2}", entrant ? entrant->ToString() : std::string(), Status, Set);
}

void HardwareBlinkingEffectEntrant::Execute(const Workflow::ContextPtr&) { Hardware::BlinkEffect(Colour, First, Second); }

}  // namespace GameCore::Activities::Entrant::Components

namespace GameCore::Activities::Components {

void PursuitVisualEffect::Execute(const Workflow::ContextPtr&) { Effect::TriggerEffect(EffectType::ENTER_COP_PURSUIT); }

}  // namespace GameCore::Activities::Components
