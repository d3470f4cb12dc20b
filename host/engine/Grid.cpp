// Locators and the starting grid.

#include <cmath>

#include "engine/EngineFunctions.h"
#include "world/Vectors.h"
#include "world/World.h"

namespace gchost {

namespace {
HostLocation* LocationAt(void* self) { return TheWorld().objects.Get<HostLocation>(self); }
// Reads the vector's three floats into a plain array, so the grid made from them holds its own
// numbers. A handle that FindVector3 can't resolve gives the fallback instead.
std::array<float, 3> Copy(void* vector, std::array<float, 3> fallback) {
    HostVector3* v = FindVector3(vector);
    return v ? std::array<float, 3>{v->x, v->y, v->z} : fallback;
}
}  // namespace

// Simulation coordinates have y as the height: the rows run back along the heading and
// the two lanes lie beside it in the horizontal (x-z) plane, at the start's height.
void GridSlot(const HostGrid& grid, const GridLayout& layout, int32_t index, std::array<float, 3>& position, std::array<float, 3>& direction) {
    std::array<float, 3> d = grid.direction;
    float length = std::hypot(d[0], d[1], d[2]);
    // The test is a negated "greater than" so that a NaN length also lands here. A heading too
    // short to normalise becomes +z, which keeps the division below finite.
    if (!(length > 1e-6f)) {
        d = {0.0f, 0.0f, 1.0f};
        length = 1.0f;
    }
    for (float& c : d) c /= length;
    // The heading turned a quarter in the x-z plane: heading (0, 0, 1) gives right (1, 0, 0).
    std::array<float, 3> right{d[2], 0.0f, -d[0]};
    const float flat = std::hypot(right[0], right[2]);
    // A sloped heading leaves less than unit length in the plane, so the side vector is scaled
    // back to 1 and the lane offset keeps its full width.
    if (flat > 1e-6f) {
        right[0] /= flat;
        right[2] /= flat;
    } else {
        right = {1.0f, 0.0f, 0.0f};  // a heading straight up or down has no side of its own
    }
    int32_t slot = index < 0 ? 0 : index;
    // Integer division puts slots in pairs: 0 and 1 share row 0, 2 and 3 row 1. Even slots take
    // the negative side.
    float row = static_cast<float>(slot / 2);
    float side = slot % 2 == 0 ? -1.0f : 1.0f;
    // With start (0, 0, 0), heading +z, row spacing 8 and lane offset 2, index 3 is row 1 on the
    // positive side and lands at (2, 0, -8).
    for (int i = 0; i < 3; ++i) position[i] = grid.start[i] - d[i] * layout.rowSpacing * row + right[i] * layout.laneOffset * side;
    direction = d;
}

namespace engine {

void GameCore__Location__63(void* self) { TheWorld().objects.Release<HostLocation>(self); }
void* GameCore__Location__Location__64() { return TheWorld().objects.Make<HostLocation>(); }
void* GameCore__Location__GetPosition__65(void* self) {
    HostLocation* location = LocationAt(self);
    return location ? NewVector3(location->position[0], location->position[1], location->position[2]) : nullptr;
}
void* GameCore__Location__GetDirection__66(void* self) {
    HostLocation* location = LocationAt(self);
    return location ? NewVector3(location->direction[0], location->direction[1], location->direction[2]) : nullptr;
}

void GameCore__Grid__67(void* self) { TheWorld().objects.Release<HostGrid>(self); }
void* GameCore__Grid__Grid__68(void* position, void* direction) {
    auto* grid = TheWorld().objects.Make<HostGrid>();
    grid->start = Copy(position, {0.0f, 0.0f, 0.0f});
    grid->direction = Copy(direction, {0.0f, 0.0f, 1.0f});
    return grid;
}
void GameCore__Grid__GetLocation__69(void* self, int32_t gridIndex, void* location) {
    HostGrid* grid = TheWorld().objects.Get<HostGrid>(self);
    HostLocation* target = LocationAt(location);
    if (grid == nullptr || target == nullptr) return;
    // Fills the caller's location in place. The layout is read at each call, so a changed layout
    // also applies to grids made earlier.
    GridSlot(*grid, TheWorld().services.grid, gridIndex, target->position, target->direction);
}

}  // namespace engine
}  // namespace gchost
