// Vehicles: poses, speeds and states of the cars of the moving world, and the kinds of
// vehicle by name.

#include <cmath>
#include <string>

#include "engine/EngineFunctions.h"
#include "world/Vectors.h"
#include "world/World.h"

namespace gchost {

namespace {
// Carries out calls on cars of the moving world and answers questions about them. A call resolves
// its handle to a car first; without one, queries answer zero, false or null and commands leave
// every car alone, though a warp may still be recorded for a driver. State such as pose, speed and
// pinning sits on the car itself, while ratings and model data are looked up by the car's name.
// Pinning and launching are linked: the release from a pin stamps the time that the launch check
// later measures from.
HostVehicle* Car(void* self) { return TheWorld().moving.vehicles.Find(self); }
const char* Kept(std::string text) {
    // Text answers stay valid until the next text answer of this family.
    static std::string kept;
    // The manufacturer and model getters share this one buffer, so a caller that needs both texts
    // must copy the first before asking for the second.
    kept = std::move(text);
    return kept.c_str();
}
}  // namespace

namespace engine {

void GameCore__Vehicle__384(void*) {}  // vehicles are the engine's; never released by the module

void GameCore__Vehicle__WarpTo__385(void* self, void* position, void* direction, float speed) {
    HostVehicle* car = Car(self);
    const HostVector3* p = FindVector3(position);
    if (p != nullptr) {
        // Noted for the account, also for a driver's stand-in car, which does not move.
        VehiclePlacement placement{{}, car ? car->worldId : 0, {p->x, p->y, p->z}};
        // A driver matches by the world id of its car or by the handle itself, which also covers a
        // handle that resolves to no car. If several match, the last one's name is kept.
        for (const HostOpponent* driver : TheWorld().gameplay.opponents)
            if ((car != nullptr && driver->car == car->worldId) || driver->vehicle == self) placement.driver = driver->name;
        // A warp whose handle belongs to neither a car nor a driver leaves no record.
        if (car != nullptr || !placement.driver.empty()) TheWorld().moving.vehicles.placements.push_back(std::move(placement));
    }
    if (car == nullptr) return;
    const HostVector3* d = FindVector3(direction);
    // A position or direction that cannot be found falls back to the car's present one, so a
    // caller can change just one of them. The speed is passed on in either case.
    WarpVehicle(*car, p ? Point3{p->x, p->y, p->z} : car->position, d ? Point3{d->x, d->y, d->z} : car->direction, speed);
}
void GameCore__Vehicle__PinInPlace__386(void* self, uint8_t pin) {
    HostVehicle* car = Car(self);
    if (car == nullptr) return;
    const bool pinned = pin != 0;
    car->stagedByEngine = false;  // the module holds or frees the car from now on
    // Only the change from pinned to free stamps the release time. Freeing a car that is already
    // free keeps the earlier stamp, so repeated calls do not reopen the launch window.
    if (car->pinned && !pinned) {
        car->releasedAt = ClockSeconds();
        car->staging = false;
    }
    // Staging likewise starts only on the change from free to pinned; pinning a pinned car again
    // does not restart it.
    if (!car->pinned && pinned) car->staging = true;
    // Written last, because both tests above compare the request with the previous state.
    car->pinned = pinned;
}
uint8_t GameCore__Vehicle__IsLoading__387(void* self) {
    HostVehicle* car = Car(self);
    return car != nullptr && car->loadingFrames > 0;
}
uint8_t GameCore__Vehicle__IsStaging__388(void* self) {
    HostVehicle* car = Car(self);
    return car != nullptr && car->staging;
}
void GameCore__Vehicle__ForceCoast__389(void* self) {
    if (HostVehicle* car = Car(self)) car->control = ControlOverride::kCoast;
}
void GameCore__Vehicle__ForceStop__390(void* self) {
    if (HostVehicle* car = Car(self)) {
        car->control = ControlOverride::kStop;
        // Unlike coasting, a forced stop also drops the stored speed at once; releasing the
        // override later does not bring it back.
        car->speed = 0.0f;
    }
}
void GameCore__Vehicle__ReleaseControlOverride__391(void* self) {
    if (HostVehicle* car = Car(self)) car->control = ControlOverride::kNone;
}
float GameCore__Vehicle__GetSpeed__392(void* self) {
    HostVehicle* car = Car(self);
    return car ? car->speed : 0.0f;
}
float GameCore__Vehicle__GetCurrentAirborneTime__393(void* self) {
    HostVehicle* car = Car(self);
    return car ? car->airborneTime : 0.0f;
}
uint8_t GameCore__Vehicle__IsFacingWrongWay__394(void* self) {
    HostVehicle* car = Car(self);
    return car != nullptr && IsFacingWrongWay(*car);
}
uint8_t GameCore__Vehicle__TryPerfectLaunch__395(void* self) {
    // Perfect when tried within a short window after the car left the start.
    HostVehicle* car = Car(self);
    // A negative release time means there is no release to measure from. A car pinned again after
    // its release fails here until it is freed once more.
    if (car == nullptr || car->releasedAt < 0.0 || car->pinned) return 0;
    const double since = ClockSeconds() - car->releasedAt;
    // Both ends count: a try at the very moment of release passes, as does one exactly at the
    // window's end. Released at 10.0 and tried at 10.25, the car has 0.25 seconds to compare with
    // the window.
    return since >= 0.0 && since <= kPerfectLaunchWindow;
}
void* GameCore__Vehicle__GetDirection__396(void* self) {
    HostVehicle* car = Car(self);
    // The vector is a new object holding the direction at this moment; it does not follow the car,
    // and editing it does not turn the car.
    return car ? NewVector3(car->direction[0], car->direction[1], car->direction[2]) : nullptr;
}
void* GameCore__Vehicle__GetPosition__397(void* self) {
    HostVehicle* car = Car(self);
    return car ? NewVector3(car->position[0], car->position[1], car->position[2]) : nullptr;
}
int32_t GameCore__Vehicle__GetWorldID__398(void* self) {
    HostVehicle* car = Car(self);
    return car ? car->worldId : 0;
}
uint8_t GameCore__Vehicle__IsValid__399(void* self) { return Car(self) != nullptr; }
int32_t GameCore__Vehicle__GetVehicleKey__400(void* self) {
    HostVehicle* car = Car(self);
    return car ? car->key : 0;
}
const char* GameCore__Vehicle__GetManufacturer__401(void* self) {
    HostVehicle* car = Car(self);
    return car ? Kept(TheWorld().moving.vehicles.KindOf(car->name).manufacturer) : nullptr;
}
const char* GameCore__Vehicle__GetModel__402(void* self) {
    HostVehicle* car = Car(self);
    if (car == nullptr) return nullptr;
    VehicleKind kind = TheWorld().moving.vehicles.KindOf(car->name);
    // A kind without a model text answers with the car's own name, so the model is empty only if
    // that name is too.
    return Kept(kind.model.empty() ? car->name : kind.model);
}
float GameCore__Vehicle__GetPerformanceRating__403(void* self) {
    HostVehicle* car = Car(self);
    // The rating belongs to the kind, so cars that share a name share it, whatever their
    // individual state.
    return car ? TheWorld().moving.vehicles.KindOf(car->name).rating : 0.0f;
}
uint32_t GameCore__Vehicle__GetRacingTier__404(void* self) {
    HostVehicle* car = Car(self);
    return car ? TheWorld().moving.vehicles.KindOf(car->name).tier : 0;
}
int32_t GameCore__Vehicle__GetTopSpeed__405(void* self) {
    HostVehicle* car = Car(self);
    return car ? TheWorld().moving.vehicles.KindOf(car->name).topSpeed : 0;
}
int32_t GameCore__Vehicle__GetAcceleration__406(void* self) {
    HostVehicle* car = Car(self);
    return car ? TheWorld().moving.vehicles.KindOf(car->name).acceleration : 0;
}
int32_t GameCore__Vehicle__GetHandling__407(void* self) {
    HostVehicle* car = Car(self);
    return car ? TheWorld().moving.vehicles.KindOf(car->name).handling : 0;
}
int32_t GameCore__Vehicle__GetDurability__408(void* self) {
    HostVehicle* car = Car(self);
    return car ? TheWorld().moving.vehicles.KindOf(car->name).durability : 0;
}
void GameCore__Vehicle__Fill__409(void* self, void* info) {
    // The result line's fields belong to the result records; the call is counted here.
    HostVehicle* car = Car(self);
    if (car != nullptr && info != nullptr) ++car->fills;
}
void GameCore__Vehicle__RepairTires__410(void* self) {
    if (HostVehicle* car = Car(self)) {
        car->tyresBurst = false;
        ++car->tyreRepairs;
    }
}
void GameCore__Vehicle__CommitRenderingAssets__411() { ++TheWorld().moving.vehicles.renderingCommits; }
// This variant takes a kind's name directly, so it needs no car in the world; a null name rates 0.
float GameCore__Vehicle__GetPerformanceRating__412(const char* name) {
    return name ? TheWorld().moving.vehicles.KindOf(name).rating : 0.0f;
}
uint32_t GameCore__Vehicle__GetRacingTier__413(const char* name) { return name ? TheWorld().moving.vehicles.KindOf(name).tier : 0; }

}  // namespace engine
}  // namespace gchost
