/*
 * Ties the world-level services to one start and one end. The constructor collects or makes them,
 * Initialize starts them, and Cleanup stops them in the opposite order, so the points of interest
 * go first and the engine-side manager last.
 */
#include "gameplay/Manager.h"

#include "core/Errors.h"
#include "engine/events/Icons.h"
#include "engine/events/InternalManager.h"
#include "engine/world/Streaming.h"
#include "gameplay/OpponentManager.h"
#include "gameplay/PointOfInterest.h"

namespace GameCore {

namespace {
// A missing monitor is accepted at construction and becomes an error only when Initialize or
// Cleanup needs it.
StreamingMonitor& Monitor(const std::shared_ptr<StreamingMonitor>& monitor) {
    return gamecore::Deref(monitor.get(), "GameCore.Manager: the engine gave no streaming monitor");
}
}  // namespace

Manager::Manager(std::shared_ptr<GameCore::InternalManager> internalManager) : InternalManager_(std::move(internalManager)) {
    if (!InternalManager_) gamecore::Throw<gamecore::ArgumentNullError>("the engine-side manager is null");
    StreamingMonitor_ = InternalManager_->StreamingMonitor();
    OpponentManager_ = OpponentManager::Create(InternalManager_->InternalOpponentManager());
    // Made last, because it receives a raw pointer to a manager still under construction; the
    // other members are set by now.
    PoiManager_ = std::make_shared<GameCore::PoiManager>(this);
}

Manager::~Manager() = default;

void Manager::Initialize() {
    InternalManager_->Ready();
    Monitor(StreamingMonitor_).Enable();
    PoiManager_->Ready();
}

void Manager::Cleanup() {
    PoiManager_->Cleanup();
    Monitor(StreamingMonitor_).Disable();
    // This may be another registry than the manager's own; the local pointer keeps it alive
    // through the call.
    if (const std::shared_ptr<GameCore::OpponentManager> registry = get_OpponentManager()) registry->Cleanup();
    InternalManager_->Cleanup();
}

std::shared_ptr<GameCore::OpponentManager> Manager::get_OpponentManager() const { return OpponentManager_->get_HandedLast(); }

const std::shared_ptr<GameCore::InternalOpponentManager>& Manager::get_InternalOpponentManager() const {
    return OpponentManager_->get_InternalOpponentManager();
}

std::shared_ptr<GameCore::IconManager> Manager::get_IconManager() { return InternalManager_->IconManager(); }

}  // namespace GameCore
