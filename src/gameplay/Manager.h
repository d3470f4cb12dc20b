#pragma once
// The world-level services the engine object owns for the whole run: for now the
// engine-side manager, which is told when the engine becomes ready and when it is cleaned
// up. The opponent registry, the streaming monitor and the points of interest join it with
// the gameplay model.

#include <memory>

#include "core/Object.h"

namespace GameCore {

class InternalManager;

class Manager : public gamecore::Object {
public:
    GC_CLASS_NAME("GameCore.Manager")

    /// The engine-side manager must not be null (the argument-null error).
    explicit Manager(std::shared_ptr<GameCore::InternalManager> internalManager);

    void Initialize();
    void Cleanup();

    [[nodiscard]] const std::shared_ptr<GameCore::InternalManager>& get_InternalManager() const { return InternalManager_; }

private:
    std::shared_ptr<GameCore::InternalManager> InternalManager_;  // the host's; never released
};

}  // namespace GameCore
