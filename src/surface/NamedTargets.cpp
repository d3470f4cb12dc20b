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
    targets.readsRegistry = true;  // a driver the stimulus reaches may leave with a held event's end
    const std::shared_ptr<::GameCore::Engine> engine = ::GameCore::Engine::get_Instance();
    const std::shared_ptr<::GameCore::OpponentManager> registry = engine ? engine->get_OpponentManager() : nullptr;
    if (!registry) return;
    // Over a copy: a driver's persona is the engine's answer, and the host may add a driver
    // from inside that call.
    for (const auto& driver : registry->Snapshot())
        if (driver && driver->get_PersonaId() == personaId) targets.objects.push_back(driver);
}

void AddRemovedDriver(HeldTargets& targets, void* registry, uint32_t id) {
    auto manager = State().handles.GetAs<::GameCore::OpponentManager>(registry);
    if (!manager) return;  // carried out, it fails as made at once
    if (std::shared_ptr<::GameCore::Opponent> driver = manager->FindByIdInHostOrder(id)) targets.taken.push_back(std::move(driver));
    else targets.objects.push_back(std::move(manager));
}

void AddPointsOfKind(HeldTargets& targets, void* manager) {
    auto points = State().handles.GetAs<::GameCore::PoiManager>(manager);
    if (!points) return;
    for (const auto& point : points->Snapshot())
        if (point) targets.objects.push_back(point);
}

}  // namespace gamecore::surface
