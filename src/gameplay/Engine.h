#pragma once
// The engine object: the root of the module whose life the host controls. The host creates
// it with the engine-side repository and manager, makes it ready (which starts the game
// flow), updates it once a frame and at the end stops the workflows and cleans up.

#include <functional>
#include <memory>

#include "core/Object.h"
#include "gameplay/GameplayState.h"

namespace GameCore {

class EventRepository;
class InternalEventRepository;
class InternalManager;
class Manager;
class OpponentManager;
class PoiManager;
namespace Workflow {
class WorkflowInstance;
}

class Engine : public gamecore::Object {
public:
    GC_CLASS_NAME("GameCore.Engine")

    Engine(std::shared_ptr<GameCore::InternalEventRepository> repository,
           std::shared_ptr<GameCore::InternalManager> manager);

    /// Makes the engine and keeps it as the single instance (replacing any earlier one).
    static std::shared_ptr<Engine> Create(std::shared_ptr<GameCore::InternalEventRepository> repository,
                                          std::shared_ptr<GameCore::InternalManager> manager);
    static std::shared_ptr<Engine> get_Instance();
    /// Installs the builder of the game flow's root; until one is installed the game flow
    /// is an empty sequence.
    static void SetGameFlowFactory(gamecore::GameFlowFactory factory);

    void Ready();
    /// One frame: timers, ticks, receive, dispatch, workflows, flashers, trackers. An error
    /// that leaves one step is traced once and the frame goes on with the next step.
    void Update(float dt);
    void Cleanup();
    void Shutdown();
    void Collect();
    void DumpWorkflows();

    [[nodiscard]] const std::shared_ptr<GameCore::Manager>& get_Manager() const { return Manager_; }
    /// The manager's opponent registry: the one the engine serves (Manager::get_OpponentManager).
    [[nodiscard]] std::shared_ptr<GameCore::OpponentManager> get_OpponentManager() const;
    /// The catalogue of event definitions, made with the engine.
    [[nodiscard]] const std::shared_ptr<GameCore::EventRepository>& get_EventRepository() const { return Repository; }
    /// The manager's points-of-interest manager.
    [[nodiscard]] const std::shared_ptr<GameCore::PoiManager>& get_PoiManager() const;
    [[nodiscard]] const std::shared_ptr<Workflow::WorkflowInstance>& get_GameFlow() const { return GameFlow; }

private:
    std::shared_ptr<GameCore::Manager> Manager_;
    std::shared_ptr<GameCore::EventRepository> Repository;  // over the host's repository
    std::shared_ptr<Workflow::WorkflowInstance> GameFlow;
};

}  // namespace GameCore
