#pragma once
// Flashers as steps of an entrant's graph: show one (going on at once or waiting until the
// front end reports it dismissed), take one down, and announce every entrant that crosses
// the finish line. The graph makes the flasher and hands the same object to the steps that
// show and hide it.

#include <memory>

#include "activities/components/CallbackWait.h"
#include "activities/components/Component.h"
#include "core/EventArgs.h"

namespace GameCore {
class FlasherBase;
class ScoringState;
}  // namespace GameCore

namespace GameCore::Activities::Entrant::Components {

/// Queues the flasher. Without the wait it ends at once; with it, it ends when the front
/// end reports that flasher dismissed (not when it is shown or finished), or when its state
/// is left. Either way the flasher stays queued. A dismissal reported after it ended does
/// nothing to it. A flasher still queued is not queued twice; a waiting step then waits for
/// the dismissal of the one in the queue.
class DisplayFlasher : public CallbackWait<Component> {
public:
    GC_CLASS_NAME("GameCore.Activities.Entrant.Components.DisplayFlasher")
    /// A null flasher is the argument-null error.
    DisplayFlasher(const std::shared_ptr<GameCore::Event>& event, const std::shared_ptr<GameCore::EntrantInfo>& entrant,
                   std::shared_ptr<GameCore::FlasherBase> flasher, bool wait = false);
    ~DisplayFlasher() override;

    void Execute(const GameCore::Workflow::ContextPtr& context) override;
    void OnDismissed(const std::shared_ptr<GameCore::FlasherBase>& sender, const std::shared_ptr<gamecore::EventArgs>& args);

private:
    /// Takes the dismissal handler off the flasher, when it is on.
    void StopListening() override;

    std::shared_ptr<GameCore::FlasherBase> Flasher;
    bool Wait;
    bool Listening = false;  // the dismissal handler is on the flasher
};

/// Takes the flasher off the queue when it ends, which is at once: one on screen is
/// cancelled, one waiting is dropped; one not queued (never, or no longer) changes nothing.
class HideFlasher : public Component {
public:
    GC_CLASS_NAME("GameCore.Activities.Entrant.Components.HideFlasher")
    /// A null flasher is the argument-null error.
    HideFlasher(const std::shared_ptr<GameCore::Event>& event, const std::shared_ptr<GameCore::EntrantInfo>& entrant,
                std::shared_ptr<GameCore::FlasherBase> flasher);
    void Execute(const GameCore::Workflow::ContextPtr& context) override;
    void Close() override;

private:
    std::shared_ptr<GameCore::FlasherBase> Flasher;
};

/// While its state runs, queues the finish flasher with the entrant's name at every write
/// of a finish reason that holds kReason_CrossedFinish's bits (0x6), also when the reason
/// is written again. Never ends by itself.
class EntrantFinishedFlasher : public CallbackWait<Component> {
public:
    GC_CLASS_NAME("GameCore.Activities.Entrant.Components.EntrantFinishedFlasher")
    static constexpr uint32_t kFlasher = 0x2cf90b54;  // formatted with the entrant's name

    using CallbackWait::CallbackWait;
    void Execute(const GameCore::Workflow::ContextPtr& context) override;
    void OnFinishReasonChanged(const std::shared_ptr<GameCore::ScoringState>& sender, const std::shared_ptr<gamecore::EventArgs>& args);

private:
    /// Takes the handler off the state it was added to.
    void StopListening() override;

    std::weak_ptr<GameCore::ScoringState> Watched;  // the state the handler was added to, while it is
};

}  // namespace GameCore::Activities::Entrant::Components
