#pragma once
// Trackers: HUD markers that follow other drivers on the screen. A GameCore.TrackerEntity
// ties one opponent to one engine marker (made and owned by the entity, labelled with the
// opponent's name and the clip "TeamMate"); GameCore.TrackerManager, one for the run, holds
// the entities shown and, once a frame after the flasher queue, moves every marker to where
// its opponent's car is seen on the screen and hands it to the engine's tracker list.
//
// An opponent without a car is not followed: its marker is hidden until the car is there.

#include <cstdint>
#include <memory>
#include <vector>

#include "core/Object.h"

namespace Interop {
class TrackerEntity;
}

namespace GameCore {

class Opponent;

class TrackerEntity : public gamecore::Object {
public:
    GC_CLASS_NAME("GameCore.TrackerEntity")

    /// Makes the marker and fills it in this order: the id, the opponent's name, the clip
    /// "TeamMate", x, y and distance 0, visible. A null opponent is the argument-null error.
    TrackerEntity(int32_t id, std::shared_ptr<Opponent> opponent);
    ~TrackerEntity() override;

    /// Moves the marker to the screen position of the opponent's car and sets its distance
    /// from the camera; returns the marker.
    std::shared_ptr<Interop::TrackerEntity> Update();

    [[nodiscard]] const std::shared_ptr<Opponent>& get_Opponent() const { return Opponent_; }
    [[nodiscard]] const std::shared_ptr<Interop::TrackerEntity>& get_Marker() const { return Marker; }

private:
    std::shared_ptr<Opponent> Opponent_;                // not owned
    std::shared_ptr<Interop::TrackerEntity> Marker;     // owned
    bool hidden_ = false;                               // hidden while the opponent has no car
};

class TrackerManager : public gamecore::Object {
public:
    GC_CLASS_NAME("GameCore.TrackerManager")

    /// The run's manager.
    static std::shared_ptr<TrackerManager> get_Instance();

    /// A new entity for the opponent with the next id (1, 2, 3, ... over the run); not shown.
    std::shared_ptr<TrackerEntity> CreateEntity(const std::shared_ptr<Opponent>& opponent);
    /// Shows the entity (appended, refreshed, handed to the engine's list) unless it is
    /// shown already. A null entity is the argument-null error.
    void AddEntity(const std::shared_ptr<TrackerEntity>& entity);
    /// Stops showing the entity (refreshed once more, taken off the engine's list) when it
    /// is shown; otherwise nothing.
    void RemoveEntity(const std::shared_ptr<TrackerEntity>& entity);
    /// Refreshes every shown entity in order and hands its marker to the engine's list; the
    /// frame time is not used.
    void Update(float dt);

    /// A copy of the entities shown, in order: refreshing one is an engine call, inside which
    /// the host may show another, so the live list is never handed out.
    [[nodiscard]] std::vector<std::shared_ptr<TrackerEntity>> get_Entities() const { return Entities; }
    [[nodiscard]] bool get_ShowsAny() const { return !Entities.empty(); }

private:
    int32_t NextId = 0;
    std::vector<std::shared_ptr<TrackerEntity>> Entities;
};

}  // namespace GameCore
