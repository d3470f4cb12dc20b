#include "activities/components/ScriptActions.h"

#include "activities/components/Records.h"
#include "core/EngineCounts.h"
#include "engine/world/Cops.h"
#include "engine/world/Gameplay.h"
#include "types/CoordSys.h"

namespace GameCore::ScriptAction {

namespace {
/// Calls `spawn` with each spawn point of the trigger, in list order (the list's length is
/// read before each point), while the points derive from `pointClass`. True when every
/// point was of that class; false at the first that is not, and for an empty list.
template <typename Spawn>
bool ForEachSpawnPoint(Data::Collection& trigger, uint32_t pointClass, Spawn spawn) {
    if (trigger.GetChildCount() == 0) return false;
    for (uint32_t i = 0; gamecore::WithinEngineCap(i, trigger.GetChildCount(), "spawn points"); ++i) {
        Data::Collection point(gamecore::components::ReadKey(trigger, Attrib::Gen::gameplay::kChildren, i));
        if (!point.IsDerivedFrom(pointClass)) return false;
        spawn(point);
    }
    return true;
}
}  // namespace

void Event::SpawnRoadblock::Execute(const std::shared_ptr<GameCore::Event>&, Data::Collection& trigger) {
    if (Done) return;
    Done = ForEachSpawnPoint(trigger, kPointClass, [](Data::Collection& point) {
        gamecore::components::Place place = gamecore::components::ReadPlace(point);
        const bool flag1 = point.get_RoadblockFlag1();
        const bool flag2 = point.get_RoadblockFlag2();
        Cops::CreateRoadblock(place.position, place.direction, flag1, flag2);  // a refused roadblock is not tried again
    });
}

void Entrant::SpawnRhino::Execute(const std::shared_ptr<GameCore::Event>&, const std::shared_ptr<GameCore::EntrantInfo>&,
                                  Data::Collection& trigger) {
    ForEachSpawnPoint(trigger, kPointClass, [](Data::Collection& point) {
        std::shared_ptr<Math::Vector3> velocity = Math::CoordSys::Vector3Make(point.get_Rotation());
        velocity->set_x(velocity->get_x() * point.get_RhinoSpeed());
        velocity->set_y(velocity->get_y() * point.get_RhinoSpeed());
        velocity->set_z(velocity->get_z() * point.get_RhinoSpeed());
        std::shared_ptr<Math::Vector3> position = Math::CoordSys::RenderToSim(gamecore::components::ReadStoredPosition(point));
        Cops::CreateRhino(position, velocity);  // a refused rhino is not tried again
    });
}

}  // namespace GameCore::ScriptAction
