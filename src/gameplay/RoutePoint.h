#pragma once
// GameCore.RoutePoint: one checkpoint of the event's route. It wraps the checkpoint's
// record and reads its key, position and heading from the record at every call, so a
// changed record shows at once. A point is reached when the car enters the trigger volume
// whose key is the point's key. The event holds the route in course order, the finish
// last; routing states only refer to its points.

#include <cstdint>
#include <memory>

#include "core/Object.h"

namespace GameCore {
namespace Data {
class Collection;
}
namespace Math {
class Vector3;
}

class RoutePoint : public gamecore::Object {
public:
    GC_CLASS_NAME("GameCore.RoutePoint")

    /// Keeps the record; a null record is the argument-null error.
    explicit RoutePoint(std::shared_ptr<Data::Collection> record);

    /// The record's collection key: the key of the trigger volume that reaches the point.
    uint32_t get_Key();
    /// The record's position in simulation coordinates; a new vector at every call.
    std::shared_ptr<Math::Vector3> get_Position();
    /// The direction of the record's heading (0.0 when it has none); a new vector at every call.
    std::shared_ptr<Math::Vector3> get_Direction();

private:
    std::shared_ptr<Data::Collection> record;
};

}  // namespace GameCore
