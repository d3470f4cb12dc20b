/*
 * These steps put flashers on the shared FlasherManager's queue and take them off again.
 * DisplayFlasher can hold its graph until the flasher's Dismissed event arrives, and HideFlasher
 * removes the flasher by its id. EntrantFinishedFlasher instead listens to the entrant's scoring
 * state and builds a new flasher for each qualifying write. Both listening steps record what they
 * subscribed to, so that StopListening can be called at any time, even twice.
 */
#include "activities/components/FlasherSteps.h"

#include "core/Errors.h"
#include "gameplay/EntrantInfo.h"
#include "gameplay/FlasherManager.h"
#include "gameplay/Flashers.h"
#include "gameplay/ScoringState.h"
#include "types/FinishReason.h"

namespace GameCore::Activities::Entrant::Components {

namespace {
// Runs in the constructors' initializer lists, so a step with a null flasher never comes to exist
// and the other methods use Flasher without a test.
std::shared_ptr<FlasherBase> Required(std::shared_ptr<FlasherBase> flasher, const char* step) {
    if (flasher == nullptr) gamecore::Throw<gamecore::ArgumentNullError>("{0}: the flasher is null", step);
    return flasher;
}
}  // namespace

// ---- DisplayFlasher ----

DisplayFlasher::DisplayFlasher(const std::shared_ptr<GameCore::Event>& event, const std::shared_ptr<GameCore::EntrantInfo>& entrant,
                               std::shared_ptr<FlasherBase> flasher, bool wait)
    : CallbackWait(event, entrant), Flasher(Required(std::move(flasher), kFullName)), Wait(wait) {}

// The flasher holds this step by raw address, so a step destroyed while listening would leave it
// calling a dead object.
DisplayFlasher::~DisplayFlasher() { StopListening(); }

void DisplayFlasher::Execute(const Workflow::ContextPtr& context) {
    if (Wait) {
        StopListening();  // a run still open when scheduled again
        OpenWait(context);
        // Held by address: the flasher may outlive this step, which takes the handler off
        // when it ends or goes.
        Flasher->add_Dismissed<&DisplayFlasher::OnDismissed>(this);
        Listening = true;
    }
    // Queued last, after the handler is on, so that a dismissal raised while the flasher is being
    // added is not missed.
    FlasherManager::get_Instance()->Add(Flasher);
}

void DisplayFlasher::OnDismissed(const std::shared_ptr<FlasherBase>&, const std::shared_ptr<gamecore::EventArgs>&) {
    if (Listening) Close();  // not when taken off during this notice
}

void DisplayFlasher::StopListening() {
    if (!Listening) return;
    // Cleared before the removal: OnDismissed tests this flag, and a second call returns early.
    Listening = false;
    Flasher->remove_Dismissed<&DisplayFlasher::OnDismissed>(this);
}

// ---- HideFlasher ----

HideFlasher::HideFlasher(const std::shared_ptr<GameCore::Event>& event, const std::shared_ptr<GameCore::EntrantInfo>& entrant,
                         std::shared_ptr<FlasherBase> flasher)
    : Component(event, entrant), Flasher(Required(std::move(flasher), kFullName)) {}

void HideFlasher::Execute(const Workflow::ContextPtr&) {}

// The removal sits here and not in Execute, so it happens whichever way the step is closed, and
// before the base class finishes closing.
void HideFlasher::Close() {
    FlasherManager::get_Instance()->RemoveFlasher(Flasher->get_Id());
    WorkflowElement::Close();
}

// ---- EntrantFinishedFlasher ----

void EntrantFinishedFlasher::Execute(const Workflow::ContextPtr& context) {
    std::shared_ptr<ScoringState> state = RequireEntrant()->get_ScoringState();
    gamecore::Deref(state.get(), "the entrant's scoring state (not prepared)");
    StopListening();  // a run still open when scheduled again
    OpenWait(context);
    state->add_FinishReasonChanged<&EntrantFinishedFlasher::OnFinishReasonChanged>(SharedAs<EntrantFinishedFlasher>());
    // Unlike EntrantFinished, the current reason is not tested here: an entrant that already
    // crossed the line is announced only at the next write.
    Watched = state;
}

void EntrantFinishedFlasher::OnFinishReasonChanged(const std::shared_ptr<ScoringState>& sender, const std::shared_ptr<gamecore::EventArgs>&) {
    std::shared_ptr<ScoringState> state = Watched.lock();
    if (state == nullptr || state != sender) return;  // withdrawn during this notification
    const uint32_t crossed = static_cast<uint32_t>(FinishReason::kReason_CrossedFinish);
    // All the bits are needed, not just one: 0x2 & 0x6 gives 0x2 and is turned away, while 0xE &
    // 0x6 gives 0x6 and passes.
    if ((static_cast<uint32_t>(state->get_FinishReason()) & crossed) != crossed) return;
    std::shared_ptr<EntrantInfo> entrant = RequireEntrant();
    FlasherManager::get_Instance()->Add(std::make_shared<FormattedFlasher>(kFlasher, entrant->ToString()));
}

void EntrantFinishedFlasher::StopListening() {
    std::shared_ptr<ScoringState> state = Watched.lock();
    Watched.reset();
    if (state != nullptr) state->remove_FinishReasonChanged<&EntrantFinishedFlasher::OnFinishReasonChanged>(this);
}

}  // namespace GameCore::Activities::Entrant::Components
