#pragma once
// GameCore.Manager: the world-level services the engine object owns for the whole run: the
// engine-side manager and streaming monitor (both the host's), the opponent registry and
// the points-of-interest manager. The engine's Ready initialises them, its Cleanup cleans
// them up; the event in progress and the activities reach them through the manager.

#include <memory>

#include "core/Object.h"

namespace GameCore {

class IconManager;
class InternalManager;
class InternalOpponentManager;
class OpponentManager;
class PoiManager;
class StreamingMonitor;

class Manager : public gamecore::Object {
public:
    GC_CLASS_NAME("GameCore.Manager")

    /// Holds the engine-side manager (which must not be null: the argument-null error),
    /// asks it for its streaming monitor and opponent manager, and makes the opponent
    /// registry and the points-of-interest manager.
    explicit Manager(std::shared_ptr<GameCore::InternalManager> internalManager);
    ~Manager() override;

    /// The engine-side manager is told it is ready, the registries are readied and the
    /// streaming monitor enabled.
    void Initialize();
    /// In this order: the points of interest are disposed, the streaming monitor disabled,
    /// the opponent list of the registry the engine serves (if any) emptied and the engine-side
    /// manager cleaned up.
    void Cleanup();

    [[nodiscard]] const std::shared_ptr<GameCore::InternalManager>& get_InternalManager() const { return InternalManager_; }
    /// The opponent registry the engine serves: the one the engine's opponent manager was
    /// handed last, while it lives (the manager's own, until the host makes another over the
    /// engine's manager; OpponentManager::get_HandedLast); null once that one has gone (the
    /// host let go of it), for the engine's manager then serves none. The game reads no other,
    /// so a driver the engine took out of it never reaches an event.
    [[nodiscard]] std::shared_ptr<GameCore::OpponentManager> get_OpponentManager() const;
    /// The engine's opponent manager, taken once when the manager was made: the one every
    /// registry the game reads is handed to, and that holds the engine's drivers.
    [[nodiscard]] const std::shared_ptr<GameCore::InternalOpponentManager>& get_InternalOpponentManager() const;
    /// The engine's monitor, taken once when the manager was made; null when it gave none.
    [[nodiscard]] const std::shared_ptr<GameCore::StreamingMonitor>& get_StreamingMonitor() const { return StreamingMonitor_; }
    [[nodiscard]] const std::shared_ptr<GameCore::PoiManager>& get_PoiManager() const { return PoiManager_; }
    /// The engine's icon manager, asked for anew on every call.
    std::shared_ptr<GameCore::IconManager> get_IconManager();

private:
    std::shared_ptr<GameCore::InternalManager> InternalManager_;    // the host's; never released
    std::shared_ptr<GameCore::OpponentManager> OpponentManager_;    // owned: the one made with the manager
    std::shared_ptr<GameCore::StreamingMonitor> StreamingMonitor_;  // the host's
    std::shared_ptr<GameCore::PoiManager> PoiManager_;              // owned
};

}  // namespace GameCore
