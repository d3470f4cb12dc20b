#include "world/Collision.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "world/World.h"

namespace gchost {

bool HostTriggerVolume::Contains(const std::array<float, 3>& point) const {
    // A point or a volume without a place (infinite or not a number) is inside nothing:
    // every test below is written so that a NaN fails it, but an unbounded height would
    // not ask.
    for (size_t i = 0; i < 3; ++i)
        if (!std::isfinite(point[i]) || !std::isfinite(position[i])) return false;
    const float dx = point[0] - position[0], dy = point[1] - position[1], dz = point[2] - position[2];
    switch (shape) {
        case VolumeShape::kCylinder:
            if (!(std::hypot(dx, dz) <= a)) return false;
            return b <= 0.0f || (dy >= 0.0f && dy <= b);
        case VolumeShape::kBox: {
            const float c = std::cos(a), s = std::sin(a);
            const float lx = c * dx - s * dz, lz = s * dx + c * dz;
            return std::abs(lx) <= size[0] / 2 && std::abs(dy) <= size[1] / 2 && std::abs(lz) <= size[2] / 2;
        }
        case VolumeShape::kPlane: {
            const float nx = std::sin(b), nz = std::cos(b);
            const float ahead = dx * nx + dz * nz;
            const float across = dx * nz - dz * nx;
            return ahead >= 0.0f && std::abs(across) <= a;
        }
        case VolumeShape::kNone: return false;
    }
    return false;
}

void CollisionState::ForgetStimuli() {
    stimuli.clear();
    stimuliSince = TheWorld().clock.seconds;
}

namespace {
void Report(int32_t id, int64_t object, int32_t stimulus, bool driven) {
    auto& collision = TheWorld().moving.collision;
    collision.stimuli.push_back({id, object, stimulus});
    if (driven && collision.report) collision.report(id, object, stimulus);
}

/// The disc in the x-z plane that holds every point a volume can contain, widened well
/// beyond any rounding of Contains; nothing for a volume without one (a plane reaches
/// without end, and a non-finite value bounds nothing).
struct Reach {
    double x = 0.0, z = 0.0, radius = 0.0;
};
std::optional<Reach> ReachOf(const HostTriggerVolume& volume) {
    double radius = 0.0;
    if (volume.shape == VolumeShape::kCylinder) radius = volume.a;
    else if (volume.shape == VolumeShape::kBox) radius = std::hypot(static_cast<double>(volume.size[0]) / 2, static_cast<double>(volume.size[2]) / 2);
    else return std::nullopt;
    const double x = volume.position[0], z = volume.position[2];
    if (!std::isfinite(radius) || !std::isfinite(x) || !std::isfinite(z)) return std::nullopt;
    radius = std::max(radius, 0.0);
    return Reach{x, z, radius * 1.001 + (std::abs(x) + std::abs(z)) * 1e-3 + 1e-3};
}

/// The cars of a step sorted along one axis (sort and sweep): the cars near a volume are
/// found without testing every car against every volume.
class CarIndex {
public:
    void Build(const std::vector<HostVehicle*>& cars) {
        byX_.clear();
        everywhere_.clear();
        int32_t top = 0;
        for (const HostVehicle* car : cars)
            if (car->worldId > 0 && car->worldId < kMaxSlot) top = std::max(top, car->worldId + 1);
        slots_.assign(static_cast<size_t>(top), kNone);
        // Swept along the axis (x or z) on which the cars spread the most: a course that
        // runs along z puts every car in the x range of each of its gates.
        constexpr float kFar = std::numeric_limits<float>::infinity();
        float low[2] = {kFar, kFar}, high[2] = {-kFar, -kFar};
        for (size_t i = 0; i < cars.size(); ++i) {
            const HostVehicle& car = *cars[i];
            if (std::isfinite(car.position[0]) && std::isfinite(car.position[2])) {
                byX_.push_back({0.0f, static_cast<uint32_t>(i)});
                for (size_t a = 0; a < 2; ++a) {
                    low[a] = std::min(low[a], car.position[2 * a]);
                    high[a] = std::max(high[a], car.position[2 * a]);
                }
            } else {
                everywhere_.push_back(static_cast<uint32_t>(i));  // a car without a place is tested against every volume
            }
            if (car.worldId > 0 && car.worldId < kMaxSlot && slots_[static_cast<size_t>(car.worldId)] == kNone)
                slots_[static_cast<size_t>(car.worldId)] = static_cast<uint32_t>(i);
        }
        along_ = static_cast<double>(high[1]) - low[1] > static_cast<double>(high[0]) - low[0] ? 2 : 0;
        for (auto& [key, index] : byX_) key = cars[index]->position[along_];
        std::sort(byX_.begin(), byX_.end());
    }

    /// The indices of the cars whose state in the volume can change this step, ascending:
    /// those within its reach, those without a place, and those held to be inside it.
    void Near(const HostTriggerVolume& volume, const Reach& reach, const std::vector<HostVehicle*>& cars, std::vector<uint32_t>& out) const {
        out.assign(everywhere_.begin(), everywhere_.end());
        const size_t across = 2 - along_;
        const double along = along_ == 0 ? reach.x : reach.z, other = along_ == 0 ? reach.z : reach.x;
        auto from = std::lower_bound(byX_.begin(), byX_.end(), along - reach.radius,
                                     [](const std::pair<float, uint32_t>& car, double at) { return car.first < at; });
        for (; from != byX_.end() && from->first <= along + reach.radius; ++from)
            if (std::abs(static_cast<double>(cars[from->second]->position[across]) - other) <= reach.radius) out.push_back(from->second);
        for (int64_t id : volume.inside) {
            if (id > 0 && static_cast<uint64_t>(id) < slots_.size() && slots_[static_cast<size_t>(id)] != kNone) {
                out.push_back(slots_[static_cast<size_t>(id)]);
            } else {  // a world id of no car of this step: any car may hold it
                out.resize(cars.size());
                for (size_t i = 0; i < cars.size(); ++i) out[i] = static_cast<uint32_t>(i);
                return;
            }
        }
        std::sort(out.begin(), out.end());
        out.erase(std::unique(out.begin(), out.end()), out.end());
    }

private:
    static constexpr uint32_t kNone = UINT32_MAX;
    static constexpr int32_t kMaxSlot = 1 << 16;  // world ids beyond are found by testing every car
    size_t along_ = 0;  // the axis swept: 0 for x, 2 for z
    std::vector<std::pair<float, uint32_t>> byX_;  // each placed car's coordinate on that axis, with its index
    std::vector<uint32_t> everywhere_;
    std::vector<uint32_t> slots_;  // by world id: the first car of the step with it
};

/// Below this many volume and car pairs a step tests every pair.
constexpr size_t kIndexedPairs = 16;

/// The step's working lists, kept from one step to the next.
struct StepScratch {
    std::vector<HostTriggerVolume*> volumes;
    std::vector<HostVehicle*> cars;
    std::vector<uint32_t> near;
    CarIndex index;
};
}  // namespace

void StepCollision() {
    // Snapshots: the module may make, disable or release volumes while it is told.
    static StepScratch kept;
    static bool busy = false;
    std::optional<StepScratch> own;
    StepScratch& scratch = busy ? own.emplace() : kept;  // a step inside a step keeps lists of its own
    const bool wasBusy = busy;
    busy = true;
    struct Release {
        bool& busy;
        bool was;
        ~Release() { busy = was; }
    } release{busy, wasBusy};

    std::vector<HostTriggerVolume*>& volumes = scratch.volumes;
    std::vector<HostVehicle*>& cars = scratch.cars;
    volumes.assign(TheWorld().moving.collision.volumes.begin(), TheWorld().moving.collision.volumes.end());
    cars.assign(TheWorld().moving.vehicles.cars.begin(), TheWorld().moving.vehicles.cars.end());
    // The index holds while nothing is reported; the module, told of an entry or an exit, may
    // move cars and volumes, and the index is made again before it is used next.
    const bool small = volumes.size() * cars.size() < kIndexedPairs;
    bool indexed = false;
    bool told = false;
    for (HostTriggerVolume* volume : volumes) {
        // The module may release or disable a volume while it is told of a report; check
        // again after each one.
        auto watching = [volume] {
            return TheWorld().objects.Get<HostTriggerVolume>(volume) != nullptr && volume->enabled && volume->shape != VolumeShape::kNone;
        };
        if (!watching()) continue;
        // One car against the volume; false once the volume is no longer watched.
        auto test = [&](HostVehicle* car) {
            if (car->loadingFrames > 0) return true;
            // Whether a car is inside is the car's own, whoever drives it: a persona id and a
            // world id may be the same number, and a car keeps its place when its driver leaves.
            const bool nowInside = volume->Contains(car->position);
            const bool wasInside = volume->inside.count(car->worldId) != 0;
            if (nowInside == wasInside) return true;
            if (nowInside) volume->inside.insert(car->worldId);
            else volume->inside.erase(car->worldId);
            const HostOpponent* driver = TheWorld().gameplay.DriverOf(car->worldId);
            const int64_t object = driver != nullptr ? driver->personaId : car->worldId;
            told = true;
            Report(volume->id, object, nowInside ? kStimulusEntry : kStimulusExit, driver != nullptr);
            return watching();
        };
        // A few cars and volumes are tested pair by pair: the index would cost more.
        const std::optional<Reach> reach = small ? std::nullopt : ReachOf(*volume);
        size_t next = 0;  // the first car not yet tested against this volume
        if (reach) {
            if (!indexed || told) {
                scratch.index.Build(cars);
                indexed = true;
                told = false;
            }
            scratch.index.Near(*volume, *reach, cars, scratch.near);
            bool stopped = false;
            for (uint32_t i : scratch.near) {
                next = i + 1;
                if (!test(cars[i])) {
                    stopped = true;
                    break;
                }
                if (told) break;  // the rest of the cars as they are now, one by one
            }
            if (stopped) continue;
            if (!told) continue;
        }
        for (size_t i = next; i < cars.size(); ++i)
            if (!test(cars[i])) break;
    }
}

}  // namespace gchost
