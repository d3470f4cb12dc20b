/*
 * Reads a checkpoint's key, position and direction from its record on demand, converting the
 * position from render to simulation coordinates.
 */
#include "gameplay/RoutePoint.h"

#include "core/Errors.h"
#include "engine/world/Gameplay.h"
#include "types/CoordSys.h"

namespace GameCore {

RoutePoint::RoutePoint(std::shared_ptr<Data::Collection> record) : record(std::move(record)) {
    // The parameter of the same name has been moved from, so the test must name the member.
    if (this->record == nullptr) gamecore::Throw<gamecore::ArgumentNullError>("GameCore.RoutePoint: the checkpoint record is null");
}

uint32_t RoutePoint::get_Key() { return record->GetCollection(); }
std::shared_ptr<Math::Vector3> RoutePoint::get_Position() { return Math::CoordSys::RenderToSim(record->get_Position()); }
std::shared_ptr<Math::Vector3> RoutePoint::get_Direction() { return Math::CoordSys::Vector3Make(record->get_Rotation()); }

}  // namespace GameCore
