#include "surface/NamedTargets.h"

#include "gameplay/Engine.h"
#include "gameplay/GameplayState.h"
#include "gameplay/Opponent.h"

namespace gamecore::surface {

void AddVolumeTargets(HeldTargets& targets, uint32_t volumeId, int64_t personaId) {
    const auto& triggers = Gameplay().triggers.triggers;
    if (auto volume = triggers.find(volumeId); volume != triggers.end() && volume->second) {
        targets.objects.push_back(volume->second);
        for (ObjectPtr& subscriber : volume->second->Subscribers()) targets.objects.push_back(std::move(subscriber));
    }
    const std::shared_ptr<::GameCore::Engine> engine = ::GameCore::Engine::get_Instance();
    if (!engine || !engine->get_OpponentManager()) return;
    for (const auto& driver : engine->get_OpponentManager()->get_Opponents())
        if (driver && driver->get_PersonaId() == personaId) targets.objects.push_back(driver);
}

void AddRemovedDriver(HeldTargets& targets, void* registry, uint32_t id) {
    auto manager = State().handles.GetAs<::GameCore::OpponentManager>(registry);
    if (!manager) return;  // carried out, it fails as made at once
    for (const auto& driver : manager->get_Opponents()) {
        if (driver && driver->get_Id() == id && !TakenByHeldCall(driver.get())) {
            targets.taken.push_back(driver);
            return;
        }
    }
    targets.objects.push_back(std::move(manager));
}

void AddPointsOfKind(HeldTargets& targets, void* manager) {
    auto points = State().handles.GetAs<::GameCore::PoiManager>(manager);
    if (!points) return;
    for (const auto& point : points->get_PointsOfInterest())
        if (point) targets.objects.push_back(point);
}

}  // namespace gamecore::surface
