#pragma once
// GameCore.Location (a locator: a position and a direction) and GameCore.Grid (the
// starting grid laid out from a start position and heading, which writes the place of a
// grid slot into a locator).

#include <cstdint>
#include <memory>

#include "engine/world/Facade.h"
#include "types/Vectors.h"

namespace GameCore {

class Location : public Vornic::ExposedCommonBase {
public:
    GC_CLASS_NAME("GameCore.Location")
    GC_FACADE_WRAPPERS(Location, Vornic::ExposedCommonBase)
    GC_FACADE_RELEASE(Location, GameCore__Location__63)

    Location() : Location(Vornic::ExposeTag_NoInitOwned{}) { AdoptPointer(gamecore::engine::GameCore__Location__Location__64()); }
    /// New owned copies of the locator's position and direction.
    std::shared_ptr<UMath::Vector3> GetPosition() { return gamecore::Owned<UMath::Vector3>(gamecore::engine::GameCore__Location__GetPosition__65(Pointer())); }
    std::shared_ptr<UMath::Vector3> GetDirection() { return gamecore::Owned<UMath::Vector3>(gamecore::engine::GameCore__Location__GetDirection__66(Pointer())); }
};

class Grid : public Vornic::ExposedCommonBase {
public:
    GC_CLASS_NAME("GameCore.Grid")
    GC_FACADE_WRAPPERS(Grid, Vornic::ExposedCommonBase)
    GC_FACADE_RELEASE(Grid, GameCore__Grid__67)

    /// A new engine grid from a start position and direction, in simulation coordinates.
    Grid(std::shared_ptr<Math::Vector3> position, std::shared_ptr<Math::Vector3> direction) : Grid(Vornic::ExposeTag_NoInitOwned{}) {
        AdoptPointer(gamecore::Forward<void*>(gamecore::engine::GameCore__Grid__Grid__68, position, direction));
    }
    /// Writes the place of the grid slot into the locator.
    void GetLocation(int32_t gridIndex, std::shared_ptr<Location> location) {
        gamecore::Forward<void>(gamecore::engine::GameCore__Grid__GetLocation__69, Pointer(), gridIndex, location);
    }
};

}  // namespace GameCore
