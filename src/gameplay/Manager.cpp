#include "gameplay/Manager.h"

#include "core/Errors.h"
#include "engine/events/InternalManager.h"

namespace GameCore {

Manager::Manager(std::shared_ptr<GameCore::InternalManager> internalManager)
    : InternalManager_(std::move(internalManager)) {
    if (!InternalManager_) gamecore::Throw<gamecore::ArgumentNullError>("the engine-side manager is null");
}

void Manager::Initialize() { InternalManager_->Ready(); }

void Manager::Cleanup() { InternalManager_->Cleanup(); }

}  // namespace GameCore
