#pragma once
// The world-level services the engine object owns for the whole run: the engine-side
// manager, which is told when the engine becomes ready and when it is cleaned up, and the
// opponent registry of the session, made from the engine manager's opponent manager. The
// streaming monitor and the points of interest join it with the rest of the gameplay model.

#include <memory>

#include "core/Object.h"

namespace GameCore {

class InternalManager;
class OpponentManager;

class Manager : public gamecore::Object {
public:
    GC_CLASS_NAME("GameCore.Manager")

    /// The engine-side manager must not be null (the argument-null error). Makes the
    /// opponent registry, which hands itself to the engine's opponent manager.
    explicit Manager(std::shared_ptr<GameCore::InternalManager> internalManager);

    void Initialize();
    void Cleanup();

    [[nodiscard]] const std::shared_ptr<GameCore::InternalManager>& get_InternalManager() const { return InternalManager_; }
    /// The opponent registry of the session, the same object for the whole run.
    [[nodiscard]] const std::shared_ptr<GameCore::OpponentManager>& get_OpponentManager() const { return OpponentManager_; }

private:
    std::shared_ptr<GameCore::InternalManager> InternalManager_;  // the host's; never released
    std::shared_ptr<GameCore::OpponentManager> OpponentManager_;
};

}  // namespace GameCore
