// The camera: bounds, presets, projection to the screen and distance.

#include <cmath>

#include "engine/EngineFunctions.h"
#include "world/Vectors.h"
#include "world/World.h"

namespace gchost::engine {

namespace {
CameraState& Camera() { return TheWorld().services.camera; }
}  // namespace

void GameCore__Cameras__19(void*) {}
void GameCore__Cameras__ClearAllBounds__20() {
    ++Camera().clears;
    Camera().bounds.clear();
}
void GameCore__Cameras__AssignCylinderBounds__21(float x, float y, float z, float extent1, float extent2) {
    ++Camera().assignments;
    Camera().bounds.push_back({x, y, z, extent1, extent2});
}
void* GameCore__Cameras__WorldToScreenPosition__22(void* position) {
    // A pinhole camera at the eye looking along +z; a point at or behind the eye
    // projects to the screen's centre.
    HostVector3* p = FindVector3(position);
    if (p == nullptr) return nullptr;
    const CameraState& camera = Camera();
    float depth = p->z - camera.eye[2];
    if (!(depth > 1e-6f)) return TheWorld().objects.Make<HostVector2>(0.0f, 0.0f);
    return TheWorld().objects.Make<HostVector2>(camera.focal * (p->x - camera.eye[0]) / depth, camera.focal * (p->y - camera.eye[1]) / depth);
}
float GameCore__Cameras__GetDistanceToCamera__23(void* position) {
    HostVector3* p = FindVector3(position);
    if (p == nullptr) return 0.0f;
    const CameraState& camera = Camera();
    return std::hypot(p->x - camera.eye[0], p->y - camera.eye[1], p->z - camera.eye[2]);
}
void GameCore__Cameras__Set__24(const char* preset) {
    if (preset == nullptr) return;
    Camera().preset = preset;
    Camera().presets.emplace_back(preset);
}

}  // namespace gchost::engine
