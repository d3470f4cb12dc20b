#include "gameplay/Engine.h"

#include <vector>

#include "bus/Messenger.h"
#include "core/Errors.h"
#include "core/Recycler.h"
#include "core/Runtime.h"
#include "core/RepeatedTrace.h"
#include "core/Trace.h"
#include "engine/events/InternalEventRepository.h"
#include "engine/events/InternalManager.h"
#include "engine/world/Simulation.h"
#include "gameplay/EventRepository.h"
#include "gameplay/FlasherManager.h"
#include "gameplay/GameplayState.h"
#include "gameplay/Manager.h"
#include "gameplay/OpponentManager.h"
#include "gameplay/PointOfInterest.h"
#include "gameplay/Trackers.h"
#include "gameplay/Trigger.h"
#include "workflow/Sequence.h"
#include "workflow/SimulationTick.h"
#include "workflow/Timer.h"
#include "workflow/WorkflowInstance.h"
#include "workflow/WorkflowState.h"

namespace GameCore {

namespace {
int g_updates = 0;  // engine updates in progress (the host may update from inside an engine call)

/// Runs one step of the frame; an error is traced once and stays inside the step.
template <typename F>
void Step(const char* name, F&& body) noexcept {
    gamecore::EnterProtectedRegion();
    try {
        body();
    } catch (const std::exception& error) {
        gamecore::Trace("CS: Frame step {0} failed: {1}", name, gamecore::DescribeError(error));
    } catch (...) {
        gamecore::Trace("CS: Frame step {0} failed: an unknown error", name);
    }
}
}  // namespace

Engine::Engine(std::shared_ptr<GameCore::InternalEventRepository> repository,
               std::shared_ptr<GameCore::InternalManager> manager) {
    if (!repository) gamecore::Throw<gamecore::ArgumentNullError>("the engine-side event repository is null");
    Manager_ = std::make_shared<GameCore::Manager>(std::move(manager));
    Repository = std::make_shared<GameCore::EventRepository>(std::move(repository), Manager_);
}

std::shared_ptr<GameCore::OpponentManager> Engine::get_OpponentManager() const { return Manager_->get_OpponentManager(); }
const std::shared_ptr<GameCore::PoiManager>& Engine::get_PoiManager() const { return Manager_->get_PoiManager(); }

std::shared_ptr<Engine> Engine::Create(std::shared_ptr<GameCore::InternalEventRepository> repository,
                                       std::shared_ptr<GameCore::InternalManager> manager) {
    auto engine = std::make_shared<Engine>(std::move(repository), std::move(manager));
    gamecore::Gameplay().engine = engine;
    return engine;
}

std::shared_ptr<Engine> Engine::get_Instance() { return gamecore::Gameplay().engine; }

void Engine::SetGameFlowFactory(gamecore::GameFlowFactory factory) { gamecore::Gameplay().gameFlowFactory = factory; }

void Engine::Ready() {
    Manager_->Initialize();
    gamecore::GameFlowFactory factory = gamecore::Gameplay().gameFlowFactory;
    Workflow::ElementPtr root =
        factory ? factory(Manager_) : std::make_shared<Workflow::Activities::Sequence>();
    GameFlow = Workflow::WorkflowInstance::Create(root);
    GameFlow->Start();
}

void Engine::Update(float dt) {
    struct Nested {
        Nested() { ++g_updates; }
        ~Nested() { --g_updates; }
    } nested;
    Step("timers", [] { Timers::Timer::Update(GameCore::Simulation::GetTime()); });
    Step("ticks", [dt] { Workflow::Activities::SimulationTick::TickAll(dt); });
    Step("receive", [] { Messenger::Receive(); });
    // Crossings whose notice could not be made when the cars crossed go first, in their order.
    if (!gamecore::Gameplay().heldCrossings.empty()) [[unlikely]]
        Trigger::PostHeldCrossings();
    Step("dispatch", [] { Messenger::Dispatch(); });
    Step("workflows", [dt] { Workflow::WorkflowInstance::RunAll(dt); });
    // The managers are held across their updates (the front end and the tracker system may
    // call back into the module), and only when they have something to update.
    Step("flashers", [dt] {
        if (const auto& flashers = gamecore::Gameplay().flasherManager; flashers && flashers->get_HasQueued())
            std::shared_ptr<FlasherManager>(flashers)->Update(dt);
    });
    Step("trackers", [dt] {
        if (const auto& trackers = gamecore::Gameplay().trackerManager; trackers && trackers->get_ShowsAny())
            std::shared_ptr<TrackerManager>(trackers)->Update(dt);
    });
    // After an event, once everything it made has let go of its contexts and bookmarks; the
    // lists and tables its entrants grew are cut back by the outermost update only, as a
    // dispatch or a tick pass may be in progress under a nested one.
    if (gamecore::GameplayState& state = gamecore::Gameplay(); state.trimPools && g_updates == 1) {
        state.trimPools = false;
        gamecore::DrainFreeLists();
        Messenger::TrimStorage();
        gamecore::Workflow().activeTicks.ShrinkToFit();
    }
    gamecore::EndTraceFrame();  // the counts of the lines that outside input repeated
}

void Engine::Cleanup() {
    if (GameFlow) GameFlow->Stop();  // a clean-up before Ready has no game flow to stop
    Manager_->Cleanup();
}

void Engine::Shutdown() {
    std::vector<std::shared_ptr<Workflow::WorkflowInstance>> snapshot = Workflow::WorkflowInstance::Running();
    for (const auto& instance : snapshot) instance->Stop();
}

void Engine::Collect() {
    // Objects are reclaimed as soon as their last owner lets go; there is nothing to collect.
}

void Engine::DumpWorkflows() { Workflow::WorkflowInstance::DumpAll(); }

}  // namespace GameCore
