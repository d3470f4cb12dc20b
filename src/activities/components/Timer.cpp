#include "activities/components/Timer.h"

#include "core/Errors.h"
#include "workflow/ActivityExecutionContext.h"

namespace GameCore::Activities::Components {

using GameCore::Workflow::BookmarkCallback;

namespace {
/// The undo of a started game timer: stopped.
class StopTimer : public gamecore::Undo {
public:
    explicit StopTimer(std::shared_ptr<GameCore::Timers::Timer> timer) : Timer_(std::move(timer)) {}

protected:
    void Calls() override { Timer_->Withdraw(); }

private:
    std::shared_ptr<GameCore::Timers::Timer> Timer_;
};
}  // namespace

Timer::Timer(std::shared_ptr<GameCore::Workflow::InArgument<float>> duration)
    : Timer_(std::make_shared<GameCore::Timers::Timer>(gamecore::Deref(duration, "Timer duration").Get())),
      Duration(std::move(duration)) {
    Timer_->add_Elapsed<&Timer::OnElapsed>(this);
}

Timer::~Timer() { Timer_->remove_Elapsed<&Timer::OnElapsed>(this); }

void Timer::Execute(const GameCore::Workflow::ContextPtr& context) {
    Bookmark_ = context->CreateBookmark(std::nullopt, BookmarkCallback(), GameCore::Workflow::BookmarkOptions::MultiResume);
    Timer_->Reschedule();
    const float duration = Duration->Get();  // may read the engine's records
    // Closed from inside that read: a closed step's game timer never starts.
    if (context->get_Status() != GameCore::Workflow::ActivityExecutionStatus::Executing) return;
    Timer_->set_Interval(duration);
    Timer_->Start();
    // Recorded once started: a graph that has given back has it withdrawn at once.
    TookAlready(Started(), [this] { return std::make_shared<StopTimer>(Timer_); });
}

gamecore::LedgerKey Timer::Started() const { return {gamecore::Taken::Timer, Timer_.get()}; }

void Timer::StopGameTimer() {
    Timer_->Stop();
    // An entrant graph's timer leaves the queue too: it goes with its event.
    if (GaveBack(Started())) Timer_->Withdraw();
}

void Timer::OnElapsed(const std::shared_ptr<GameCore::Timers::Timer>&,
                      const std::shared_ptr<GameCore::Timers::ElapsedEventArgs>&) {
    auto self = SharedAs<Timer>();
    Close();
}

void Timer::Close() {
    // A step closed before its time (its state left by another transition) is kept with
    // its body: its game timer must not call it again when the time comes.
    StopGameTimer();
    if (Bookmark_) Bookmark_->Close();
    Bookmark_ = nullptr;
    WorkflowElement::Close();
}

void Timer::Abandon() {
    StopGameTimer();
    Bookmark_ = nullptr;
}

}  // namespace GameCore::Activities::Components
