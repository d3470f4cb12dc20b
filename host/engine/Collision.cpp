// Collision trigger volumes: shapes, enabling, and the per-step tests of the moving world.

#include <algorithm>

#include "engine/EngineFunctions.h"
#include "world/Vectors.h"
#include "world/World.h"

namespace gchost {

namespace {
// Manages the trigger volumes that the moving world tests. A volume is made, entered in the shared
// collision list, given a shape, switched on or off, and finally taken off the list and released.
// Configuring, enabling and disabling each empty the volume's set of what is inside.
HostTriggerVolume* Volume(void* self) { return TheWorld().objects.Get<HostTriggerVolume>(self); }

// Shared by the three configure calls. A position that does not resolve leaves the old one in
// place, and so does a null size: a box reconfigured as a cylinder still carries its box size, so
// readers must go by the shape.
void Shape(void* self, VolumeShape shape, int32_t id, void* position, const HostVector3* size, float a, float b) {
    HostTriggerVolume* volume = Volume(self);
    if (volume == nullptr) return;
    volume->shape = shape;
    volume->id = id;
    if (const HostVector3* p = FindVector3(position)) volume->position = {p->x, p->y, p->z};
    if (size != nullptr) volume->size = {size->x, size->y, size->z};
    volume->a = a;
    volume->b = b;
    // What was inside the old shape says nothing about the new one, so the record starts empty
    // again.
    volume->inside.clear();
    ++volume->shapings;
}
}  // namespace

namespace engine {

void GameCore__Collision__InternalTrigger__Enable__518(void* self) {
    if (HostTriggerVolume* volume = Volume(self)) {
        volume->enabled = true;
        volume->inside.clear();
        ++volume->enables;
    }
}
void GameCore__Collision__InternalTrigger__Disable__519(void* self) {
    if (HostTriggerVolume* volume = Volume(self)) {
        volume->enabled = false;
        volume->inside.clear();
        ++volume->disables;
    }
}
void* GameCore__Collision__InternalTrigger__InternalTrigger__520() {
    auto* volume = TheWorld().objects.Make<HostTriggerVolume>();
    TheWorld().moving.collision.volumes.push_back(volume);
    return volume;
}
void GameCore__Collision__InternalTrigger___InternalTrigger__521(void* self) {
    if (Volume(self) == nullptr) return;
    auto& volumes = TheWorld().moving.collision.volumes;
    // The volume leaves the shared list before it is released, so the list never holds a pointer
    // to a released volume.
    volumes.erase(std::remove(volumes.begin(), volumes.end(), self), volumes.end());
    TheWorld().objects.Release<HostTriggerVolume>(self);
}
void GameCore__Collision__InternalTrigger__ConfigureCylinder__522(void* self, int32_t id, void* position, float a, float b) {
    Shape(self, VolumeShape::kCylinder, id, position, nullptr, a, b);
}
void GameCore__Collision__InternalTrigger__ConfigureBox__523(void* self, int32_t id, void* position, void* size, float a) {
    Shape(self, VolumeShape::kBox, id, position, FindVector3(size), a, 0.0f);
}
void GameCore__Collision__InternalTrigger__ConfigurePlane__524(void* self, int32_t id, void* position, float a, float b) {
    Shape(self, VolumeShape::kPlane, id, position, nullptr, a, b);
}

}  // namespace engine
}  // namespace gchost
