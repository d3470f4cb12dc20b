/*
 * Takes a course from description to measurement: a caller makes a TrackLayoutData with its sizes,
 * fills in points by index and passes it to Resolve on a TrackLayout, whose length and distance
 * queries then go to that same layout object. Data and layout are separate engine objects behind
 * separate wrappers, and no point, count or length is cached here. The barrier calls are static
 * and name no layout. TrackLayoutDefinition stands outside this path and builds on
 * InternalInstance.
 */
#pragma once
// The engine's track layout: TrackLayoutData describes one course under construction (path
// points start, checkpoints, finish; alternate points; laps), TrackLayout is the resolved
// course along which the engine measures distances, TrackLayoutDefinition is the world
// instance kind of a layout. Objects made by an engine constructor are owned.

#include <cstdint>
#include <memory>

#include "engine/world/Facade.h"
#include "engine/world/InternalInstance.h"
#include "engine/world/Vehicle.h"
#include "types/Vector3.h"

namespace GameCore {

class TrackLayoutData : public Vornic::ExposedCommonBase {
public:
    GC_CLASS_NAME("GameCore.TrackLayoutData")
    GC_FACADE_WRAPPERS(TrackLayoutData, Vornic::ExposedCommonBase)
    GC_FACADE_RELEASE(TrackLayoutData, GameCore__TrackLayoutData__354)

    TrackLayoutData(uint32_t checkpoints, uint32_t alternates, int32_t laps) : TrackLayoutData(Vornic::ExposeTag_NoInitOwned{}) {
        // Both counts are unsigned while laps is signed, so a negative int given as a count wraps
        // before the engine sees it: -1 arrives as 4294967295.
        AdoptPointer(gamecore::engine::GameCore__TrackLayoutData__TrackLayoutData__355(checkpoints, alternates, laps));
    }

    // Position comes before direction, and both have the same type, so swapped arguments still
    // compile.
    void AddPathPoint(uint32_t index, const std::shared_ptr<UMath::Vector3>& position, const std::shared_ptr<UMath::Vector3>& direction) {
        gamecore::Forward<void>(gamecore::engine::GameCore__TrackLayoutData__AddPathPoint__356, Pointer(), index, position, direction);
    }
    // Alternate points are numbered apart from path points: index 0 here and index 0 in
    // AddPathPoint go to different engine calls.
    void AddAlternatePoint(uint32_t index, const std::shared_ptr<UMath::Vector3>& position, const std::shared_ptr<UMath::Vector3>& direction) {
        gamecore::Forward<void>(gamecore::engine::GameCore__TrackLayoutData__AddAlternatePoint__357, Pointer(), index, position, direction);
    }
    int32_t GetNumLaps() { return gamecore::Forward<int32_t>(gamecore::engine::GameCore__TrackLayoutData__GetNumLaps__358, Pointer()); }
    bool IsLoopingLayout() { return gamecore::Forward<bool>(gamecore::engine::GameCore__TrackLayoutData__IsLoopingLayout__359, Pointer()); }
    // The path holds the start and finish as well as the checkpoints, so a loop over path
    // positions or directions takes its limit from here and not from GetNumCheckpoints.
    uint32_t GetNumPathPoints() { return gamecore::Forward<uint32_t>(gamecore::engine::GameCore__TrackLayoutData__GetNumPathPoints__360, Pointer()); }
    uint32_t GetNumCheckpoints() { return gamecore::Forward<uint32_t>(gamecore::engine::GameCore__TrackLayoutData__GetNumCheckpoints__361, Pointer()); }
    /// The engine's own vectors, wrapped unowned (null gives null).
    std::shared_ptr<UMath::Vector3> GetPathPointPosition(uint32_t index) {
        // Only the raw pointer goes into the wrapper, so holding the result does not keep this
        // TrackLayoutData alive, and dropping it does not release the vector.
        return gamecore::Unowned<UMath::Vector3>(gamecore::engine::GameCore__TrackLayoutData__GetPathPointPosition__362(Pointer(), index));
    }
    std::shared_ptr<UMath::Vector3> GetPathPointDirection(uint32_t index) {
        return gamecore::Unowned<UMath::Vector3>(gamecore::engine::GameCore__TrackLayoutData__GetPathPointDirection__363(Pointer(), index));
    }
    uint32_t GetNumAlternatePoints() { return gamecore::Forward<uint32_t>(gamecore::engine::GameCore__TrackLayoutData__GetNumAlternatePoints__364, Pointer()); }
    std::shared_ptr<UMath::Vector3> GetAlternatePointPosition(uint32_t index) {
        return gamecore::Unowned<UMath::Vector3>(gamecore::engine::GameCore__TrackLayoutData__GetAlternatePointPosition__365(Pointer(), index));
    }
    std::shared_ptr<UMath::Vector3> GetAlternatePointDirection(uint32_t index) {
        return gamecore::Unowned<UMath::Vector3>(gamecore::engine::GameCore__TrackLayoutData__GetAlternatePointDirection__366(Pointer(), index));
    }
};

class TrackLayout : public Vornic::ExposedCommonBase {
public:
    GC_CLASS_NAME("GameCore.TrackLayout")
    GC_FACADE_WRAPPERS(TrackLayout, Vornic::ExposedCommonBase)
    GC_FACADE_RELEASE(TrackLayout, GameCore__TrackLayout__367)

    TrackLayout() : TrackLayout(Vornic::ExposeTag_NoInitOwned{}) { AdoptPointer(gamecore::engine::GameCore__TrackLayout__TrackLayout__368()); }

    // The engine's int32_t result is returned without being interpreted. Bool and integer
    // arguments convert silently into each other, so order matters: Resolve(data, 5, true, false)
    // compiles and sends first as true and value as 1.
    int32_t Resolve(const std::shared_ptr<TrackLayoutData>& data, bool first, int32_t value, bool second) {
        return gamecore::Forward<int32_t>(gamecore::engine::GameCore__TrackLayout__Resolve__369, Pointer(), data, first, value, second);
    }
    // The wrapper keeps the same engine object across this call; no new pointer is adopted.
    void Reset() { gamecore::Forward<void>(gamecore::engine::GameCore__TrackLayout__Reset__370, Pointer()); }
    float GetSegmentLength(int32_t segment) { return gamecore::Forward<float>(gamecore::engine::GameCore__TrackLayout__GetSegmentLength__371, Pointer(), segment); }
    float GetLapLength(int32_t lap) { return gamecore::Forward<float>(gamecore::engine::GameCore__TrackLayout__GetLapLength__372, Pointer(), lap); }
    // Takes a number of laps, where GetLapLength takes a single lap; both are int32_t, so the
    // compiler cannot tell them apart.
    float GetLength(int32_t laps) { return gamecore::Forward<float>(gamecore::engine::GameCore__TrackLayout__GetLength__373, Pointer(), laps); }
    float GetLapStartToVehicleDistance(const std::shared_ptr<Vehicle>& vehicle) {
        return gamecore::Forward<float>(gamecore::engine::GameCore__TrackLayout__GetLapStartToVehicleDistance__374, Pointer(), vehicle);
    }
    float GetLapStartToCheckpointDistance(int32_t index) {
        return gamecore::Forward<float>(gamecore::engine::GameCore__TrackLayout__GetLapStartToCheckpointDistance__375, Pointer(), index);
    }
    // No layout pointer is passed, so neither barrier call is tied to the TrackLayout a caller may
    // be holding.
    static void ResetBarriers() { gamecore::Forward<void>(gamecore::engine::GameCore__TrackLayout__ResetBarriers__376); }
    static void ResolveBarriers() { gamecore::Forward<void>(gamecore::engine::GameCore__TrackLayout__ResolveBarriers__377); }
};

class TrackLayoutDefinition : public InternalInstance {
public:
    // Names InternalInstance as the base because a constructor can hand the pointer only to its
    // direct base.
    GC_CLASS_NAME("GameCore.TrackLayoutDefinition")
    GC_FACADE_WRAPPERS(TrackLayoutDefinition, InternalInstance)
    /// The engine destructor receives the pointer; the bases' releases then receive null.
    GC_FACADE_RELEASE(TrackLayoutDefinition, GameCore__TrackLayoutDefinition___TrackLayoutDefinition__379)

    TrackLayoutDefinition(uint32_t a, uint32_t b) : TrackLayoutDefinition(Vornic::ExposeTag_NoInitOwned{}) {
        AdoptPointer(gamecore::engine::GameCore__TrackLayoutDefinition__TrackLayoutDefinition__378(a, b));
    }
};

}  // namespace GameCore
