// The police and the local player's pursuit record.

#include <algorithm>
#include <cmath>

#include "engine/EngineFunctions.h"
#include "world/Vectors.h"
#include "world/World.h"

namespace gchost {

namespace {
// Keeps the state of the police and of one pursuit in the world's police service and answers the
// engine's calls on both. Launching, reinitiating and killing work on a single active flag; while
// it is set, AdvancePolice adds the time of each step to the pursuit record. That record is one
// permanent object, made when first needed and then reused. The blocking flags and the allow
// switch are read when a pursuit is about to start, so changing them here does not end one that is
// running.
PoliceState& Police() { return TheWorld().services.police; }
/// New pursuits start only while nothing blocks them and they are allowed.
bool MayPursue() { return Police().blockingFlags == 0 && Police().allowNewPursuitsAndCops; }
// Returns the values rather than the pointer, so a stored roadblock does not depend on the
// caller's vector. A vector that is not found gives 0, 0, 0.
std::array<float, 3> Copy(void* vector) {
    HostVector3* v = FindVector3(vector);
    return v ? std::array<float, 3>{v->x, v->y, v->z} : std::array<float, 3>{};
}
HostPursuit* PursuitAt(void* self) { return TheWorld().objects.Get<HostPursuit>(self); }
}  // namespace

HostPursuit& ThePursuit() {
    PoliceState& police = Police();
    if (police.pursuit == nullptr) police.pursuit = TheWorld().objects.MakePermanent<HostPursuit>();
    return *police.pursuit;
}

void AdvancePolice(float seconds) {
    // The negated comparison also turns away a step that is not a number, which a test for seconds
    // <= 0 would let through.
    if (!Police().pursuitActive || !(seconds > 0.0f)) return;
    HostPursuit& pursuit = ThePursuit();
    // Rounded from the total, so that frames of a fraction of a millisecond add up; saturates
    // at the largest 32-bit count instead of wrapping.
    pursuit.seconds = std::min(pursuit.seconds + static_cast<double>(seconds), 5.0e6);
    // Three steps of 0.0004 s total 0.0012 s and show 1 ms, where rounding each step would show 0.
    // The 5.0e6 s bound on the total is 5.0e9 ms, above the 32-bit limit, so the count can still
    // reach its own maximum.
    pursuit.durationMs = static_cast<uint32_t>(std::min<long long>(std::llround(pursuit.seconds * 1000.0), 0xFFFFFFFFLL));
}

namespace engine {

void GameCore__Cops__28(void*) {}
// Each bit is a separate reason to block. Setting 1 and then 4 gives 5; clearing 1 leaves 4, and
// pursuits stay blocked until that bit is cleared too.
void GameCore__Cops__SetPursuitBlockingFlag__29(int32_t flag) { Police().blockingFlags |= static_cast<uint32_t>(flag); }
void GameCore__Cops__ClearPursuitBlockingFlag__30(int32_t flag) { Police().blockingFlags &= ~static_cast<uint32_t>(flag); }
uint8_t GameCore__Cops__CopsCanPursue__31() { return MayPursue(); }
uint8_t GameCore__Cops__IsPursuitActive__32() { return Police().pursuitActive; }
void GameCore__Cops__AllowNewPursuitsAndCops__33(uint8_t allow) { Police().allowNewPursuitsAndCops = allow != 0; }
void GameCore__Cops__LaunchPursuit__34(int32_t heatLevel, uint8_t flag) {
    PoliceState& police = Police();
    // The request and its arguments are recorded before the checks, so refused launches count as
    // well.
    ++police.launches;
    police.launchLevel = heatLevel;
    police.launchFlag = flag != 0;
    // A launch during a running pursuit must stop here, or the Reset below would wipe the time and
    // totals gathered so far.
    if (!MayPursue() || police.pursuitActive) return;
    police.pursuitActive = true;
    ThePursuit().Reset();  // a fresh record for the new pursuit
}
void GameCore__Cops__ReinitiatePursuit__35(uint8_t) {
    ++Police().reinitiations;
    // Unlike a launch this does not reset the record, so the duration goes on from where it stood.
    if (MayPursue()) Police().pursuitActive = true;
}
void GameCore__Cops__KillPursuit__36() {
    ++Police().kills;
    // Only the flag falls. The record keeps its figures, which can still be read until the next
    // launch resets them.
    Police().pursuitActive = false;
}
void GameCore__Cops__SetPursuitHeat__37(float heat) { Police().heat = heat; }
float GameCore__Cops__GetPursuitHeat__38() { return Police().heat; }
void GameCore__Cops__SpawnCop__39(void*, void*, const char*, uint8_t, uint8_t) {
    // Blocking flags play no part here, unlike in MayPursue: they hold back pursuits, not single
    // cars.
    if (Police().allowNewPursuitsAndCops) ++Police().copsSpawned;
}
uint8_t GameCore__Cops__CreateRoadblock__40(void* position, void* direction, uint8_t flag1, uint8_t flag2) {
    PoliceState& police = Police();
    // The position is required, but a missing direction is accepted and stored as zeros.
    if (police.refuseSpawns || FindVector3(position) == nullptr) return 0;
    police.roadblocks.push_back({Copy(position), Copy(direction), flag1 != 0, flag2 != 0});
    return 1;
}
uint8_t GameCore__Cops__CreateRhino__41(void* position, void* velocity) {
    PoliceState& police = Police();
    if (police.refuseSpawns || FindVector3(position) == nullptr) return 0;
    // Rhinos share the entry layout of roadblocks; this call has no flags to pass, so both are
    // false.
    police.rhinos.push_back({Copy(position), Copy(velocity), false, false});
    return 1;
}
void GameCore__Cops__EnablePursuitSynchronization__42(uint8_t enable) { Police().synchronization = enable != 0; }

void GameCore__Pursuit__279(void*) {}  // the engine keeps the pursuit record
// This getter and those below answer 0 when self is not a known pursuit record, which callers
// cannot tell from a real count of 0.
int32_t GameCore__Pursuit__GetNumCopsDisabled__280(void* self) { return PursuitAt(self) ? PursuitAt(self)->copsDisabled : 0; }
int32_t GameCore__Pursuit__GetNumCopsRammed__281(void* self) { return PursuitAt(self) ? PursuitAt(self)->copsRammed : 0; }
int32_t GameCore__Pursuit__GetNumCopsDeployed__282(void* self) { return PursuitAt(self) ? PursuitAt(self)->copsDeployed : 0; }
int32_t GameCore__Pursuit__GetCostToState__283(void* self) { return PursuitAt(self) ? PursuitAt(self)->costToState : 0; }
int32_t GameCore__Pursuit__GetSpikeStripsDodged__284(void* self) { return PursuitAt(self) ? PursuitAt(self)->spikeStripsDodged : 0; }
int32_t GameCore__Pursuit__GetRoadBlocksDodged__285(void* self) { return PursuitAt(self) ? PursuitAt(self)->roadBlocksDodged : 0; }
int32_t GameCore__Pursuit__GetInfractions__286(void* self) { return PursuitAt(self) ? PursuitAt(self)->infractions : 0; }
uint32_t GameCore__Pursuit__GetPursuitDuration__287(void* self) { return PursuitAt(self) ? PursuitAt(self)->durationMs : 0; }
uint8_t GameCore__Pursuit__IsValid__288(void* self) { return PursuitAt(self) != nullptr && PursuitAt(self)->valid; }

}  // namespace engine
}  // namespace gchost
