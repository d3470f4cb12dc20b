#include "gameplay/Manager.h"

#include "core/Errors.h"
#include "engine/events/InternalManager.h"
#include "gameplay/OpponentManager.h"

namespace GameCore {

Manager::Manager(std::shared_ptr<GameCore::InternalManager> internalManager)
    : InternalManager_(std::move(internalManager)) {
    if (!InternalManager_) gamecore::Throw<gamecore::ArgumentNullError>("the engine-side manager is null");
    OpponentManager_ = OpponentManager::Create(InternalManager_->InternalOpponentManager());
}

void Manager::Initialize() { InternalManager_->Ready(); }

void Manager::Cleanup() {
    OpponentManager_->Cleanup();
    InternalManager_->Cleanup();
}

}  // namespace GameCore
