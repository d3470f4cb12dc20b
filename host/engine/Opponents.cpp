// The engine's drivers (the local player, local artificial drivers, other players), the
// local player's driver-skill records and the opponent manager.

#include <algorithm>
#include <cstdio>
#include <utility>

#include "engine/EngineFunctions.h"
#include "world/World.h"

namespace gchost::engine {

namespace {
// The same bit is set as a plain 0x8u in CreateLocalAI, so the two must change together.
constexpr uint32_t kQueued = 0x8u;  // a driver's status: queued for the coming event
GameplayState& Gameplay() { return TheWorld().gameplay; }
// Drivers are looked up through the gameplay state, while managers and skill slots below come from
// the object store.
HostOpponent* Opp(void* self) { return Gameplay().FindOpponent(self); }
// Narrows the lookup to the local player: for an artificial driver or another player it returns
// null, so the local-only functions further down leave such a driver untouched.
HostOpponent* LocalHuman(void* self) {
    HostOpponent* opponent = Opp(self);
    return opponent != nullptr && opponent->kind == OpponentKind::LocalHuman ? opponent : nullptr;
}
HostOpponentManager* Manager(void* self) { return TheWorld().objects.Get<HostOpponentManager>(self); }
HostDriverSkillSlot* Slot(void* self) { return TheWorld().objects.Get<HostDriverSkillSlot>(self); }
// Packs a position and a direction into six floats, position first. Either may be missing and then
// stays zero: position (1, 2, 3) with no direction gives 1, 2, 3, 0, 0, 0.
std::array<float, 6> PointOf(void* position, void* direction) {
    std::array<float, 6> out{};
    // This assigns all six values, so it has to run before the direction is filled in or it would
    // wipe it.
    if (HostVector3* p = FindVector3(position)) out = {p->x, p->y, p->z, 0, 0, 0};
    if (HostVector3* d = FindVector3(direction)) {
        out[3] = d->x;
        out[4] = d->y;
        out[5] = d->z;
    }
    return out;
}
/// Takes a driver out of the engine's list and tells the module's opponent registry, as the
/// engine does for every driver it removes. The driver object stays, as for a player who
/// left: the entrant records of the ending event may still ask it until they are cleaned up.
void Drop(HostOpponent* opponent) {
    // This is the live list and not a copy, so a caller must not be looping over it when it calls
    // Drop.
    auto& list = Gameplay().opponents;
    list.erase(std::remove(list.begin(), list.end(), opponent), list.end());
    // The registry is told after the list has changed, and even if the driver was no longer in the
    // list. The callback is optional.
    if (Gameplay().leaveRegistry) Gameplay().leaveRegistry(*opponent);
}
}  // namespace

// ---- opponent ----
void GameCore__InternalOpponent___InternalOpponent__193(void*) {}  // drivers stay the engine's
void GameCore__InternalOpponent__Prepare__194(void* self) {
    if (auto* o = Opp(self)) ++o->prepares;
}
void GameCore__InternalOpponent__Cleanup__195(void* self) {
    if (auto* o = Opp(self)) ++o->cleanups;
}
void GameCore__InternalOpponent__Disconnect__196(void* self) {
    if (auto* o = Opp(self)) {
        ++o->disconnects;
        // Adds the one bit and keeps the others, so a disconnected driver that was queued still
        // counts as queued.
        o->status |= 0x400u;  // disconnected
    }
}
void GameCore__InternalOpponent__SetBaseSkill__197(void* self, float skill) {
    if (auto* o = Opp(self)) o->baseSkill = skill;
}
uint32_t GameCore__InternalOpponent__Id__198(void* self) {
    auto* o = Opp(self);
    return o ? o->id : 0;
}
void GameCore__InternalOpponent__SetId__199(void* self, uint32_t id) {
    if (auto* o = Opp(self)) o->id = id;
}
int64_t GameCore__InternalOpponent__GetPersonaId__200(void* self) {
    auto* o = Opp(self);
    return o ? o->personaId : 0;
}
void GameCore__InternalOpponent__SetPersonaId__201(void* self, int64_t personaId) {
    if (auto* o = Opp(self)) o->personaId = personaId;
}
void GameCore__InternalOpponent__SetStatus__202(void* self, uint32_t status) {
    // Adds bits to the status rather than replacing it: 0x4 with 0x8 set becomes 0xC. Bits are
    // taken away only through ClearStatus.
    if (auto* o = Opp(self)) o->status |= status;
}
void GameCore__InternalOpponent__ClearStatus__203(void* self, uint32_t status) {
    // Clears just the bits given and leaves the rest: 0xC with 0x4 cleared becomes 0x8.
    if (auto* o = Opp(self)) o->status &= ~status;
}
void GameCore__InternalOpponent__EnableCollisions__204(void* self, uint8_t enable) {
    if (auto* o = Opp(self)) o->collisions = enable != 0;
}
namespace {
/// Whether a driver is queued for the coming event: an event setting up takes those that are.
/// Apart from IsStatus, so that its other questions (the race frames ask every entrant's
/// driver whether it left) pay nothing for it.
[[gnu::noinline]] void AskedQueued(const HostOpponent& driver, bool queued) {
    // Counts every such question, and on the next line those answered yes, before the server is
    // told of the answer.
    ++Gameplay().queuedAsked;
    Gameplay().queuedAnswered += queued ? 1 : 0;
    TheWorld().server.AskedQueued(driver, queued);
}
}  // namespace

uint8_t GameCore__InternalOpponent__IsStatus__205(void* self, uint32_t status) {
    auto* o = Opp(self);
    // All the asked bits must be set, and an empty mask is answered no. With status 0x2C, asking
    // 0x28 gives yes, while 0x18 gives no because 0x10 is missing.
    const bool is = o != nullptr && status != 0 && (o->status & status) == status;
    // Only a question for exactly the queued bit is noted; one that asks for it together with
    // other bits is not.
    if (o != nullptr && status == kQueued) AskedQueued(*o, is);
    return is;
}
const char* GameCore__InternalOpponent__GetOpponentName__206(void* self) {
    auto* o = Opp(self);
    if (o == nullptr) return nullptr;
    Gameplay().lastNamed = o;  // the driver a trace line naming it next is of
    // The text belongs to the driver, so the pointer should not be kept across a SetOpponentName.
    return o->name.c_str();
}
void GameCore__InternalOpponent__SetOpponentName__207(void* self, const char* name) {
    // A null name is ignored and the old name stays.
    if (auto* o = Opp(self); o != nullptr && name != nullptr) o->name = name;
}
int32_t GameCore__InternalOpponent__GetGridIndex__208(void* self) {
    auto* o = Opp(self);
    // An unknown driver gets the not-in-grid value rather than the 0 that the other number getters
    // give, so it is not mistaken for one at index 0.
    return o ? o->gridIndex : Gameplay().notInGrid;
}
void GameCore__InternalOpponent__SetGridIndex__209(void* self, int32_t gridIndex) {
    if (auto* o = Opp(self)) o->gridIndex = gridIndex;
}
float GameCore__InternalOpponent__GetFractionEventComplete__210(void* self) {
    auto* o = Opp(self);
    return o ? o->fraction : 0.0f;
}
void GameCore__InternalOpponent__SetFractionEventComplete__211(void* self, float fraction) {
    if (auto* o = Opp(self)) o->fraction = fraction;
}
int32_t GameCore__InternalOpponent__GetWorldMapFeatureType__212(void* self) {
    auto* o = Opp(self);
    return o ? o->featureType : 0;
}
void GameCore__InternalOpponent__LoadBehavior__213(void* self, uint32_t channel, uint32_t behavior) {
    if (auto* o = Opp(self)) {
        // One behavior is current per channel, while the list on the next line keeps every load in
        // order. Loading 5 and then 7 on channel 1 leaves 7 current and two entries in the list.
        o->behaviors[channel] = behavior;
        o->loads.emplace_back(channel, behavior);
    }
}
void GameCore__InternalOpponent__ReleaseBehavior__214(void* self, uint32_t channel) {
    if (auto* o = Opp(self)) {
        // Releasing a channel that has nothing loaded erases nothing, but the request is still
        // recorded.
        o->behaviors.erase(channel);
        o->releases.push_back(channel);
    }
}
void GameCore__InternalOpponent__SetBaseShortcutTakingChance__215(void* self, float chance) {
    if (auto* o = Opp(self)) o->shortcutChance = chance;
}
void GameCore__InternalOpponent__SetRankingBiasShortcutChance__216(void* self, float chance) {
    if (auto* o = Opp(self)) o->rankingBias = chance;
}
void GameCore__InternalOpponent__SetRank__217(void* self, uint32_t rank) {
    if (auto* o = Opp(self)) o->rank = rank;
}
int32_t GameCore__InternalOpponent__GetRank__218(void* self) {
    auto* o = Opp(self);
    // The rank is set as an unsigned number and read as a signed one; ordinary ranks are the same
    // in both.
    return o ? static_cast<int32_t>(o->rank) : 0;
}
void GameCore__InternalOpponent__SetFinishReason__219(void* self, int32_t reason) {
    if (auto* o = Opp(self)) o->finishReason = reason;
}
int32_t GameCore__InternalOpponent__GetFinishReason__220(void* self) {
    auto* o = Opp(self);
    return o ? o->finishReason : 0;
}
uint32_t GameCore__InternalOpponent__GetIconIndex__221(void* self) {
    auto* o = Opp(self);
    return o ? o->iconIndex : 0;
}
uint32_t GameCore__InternalOpponent__GetLevel__222(void* self) {
    auto* o = Opp(self);
    return o ? o->level : 0;
}
float GameCore__InternalOpponent__GetHeat__223(void* self) {
    auto* o = Opp(self);
    // This is the driver's general heat. The local player's SetHeat and GetHeat further down use a
    // separate value, so setting that one does not show here.
    return o ? o->heat : 0.0f;
}
const char* GameCore__InternalOpponent__GetMotto__224(void* self) {
    auto* o = Opp(self);
    return o ? o->motto.c_str() : nullptr;
}
void GameCore__InternalOpponent__SetNextPathPoint__225(void* self, void* position, void* direction) {
    // Points are added to the end and none is replaced, so the list holds every point given, in
    // order.
    if (auto* o = Opp(self)) o->pathPoints.push_back(PointOf(position, direction));
}
void* GameCore__InternalOpponent__GetWrappedVehicle__226(void* self) {
    auto* o = Opp(self);
    if (o == nullptr) return nullptr;
    // A driver of a car of the moving world has that car, or none while it is not there.
    return o->car != 0 ? static_cast<void*>(TheWorld().moving.vehicles.FindByWorldId(o->car)) : o->vehicle;
}
int32_t GameCore__InternalOpponent__GetNumOpponentsCollidedWith__227(void* self) {
    auto* o = Opp(self);
    return o ? o->collided : 0;
}
void GameCore__InternalOpponent__TeleportTo__228(void* self, void* position, void* direction) {
    if (auto* o = Opp(self)) o->teleports.push_back(PointOf(position, direction));
}
int32_t GameCore__InternalOpponent__GetShortcutsTaken__229(void* self) {
    auto* o = Opp(self);
    return o ? o->shortcutsTaken : 0;
}
void GameCore__InternalOpponent__SetShortcutTaken__230(void* self, int32_t value) {
    // Overwrites the count with the given value; it does not add one to it.
    if (auto* o = Opp(self)) o->shortcutsTaken = value;
}
int32_t GameCore__InternalOpponent__GetWorldMapFeatureID__231(void* self) {
    auto* o = Opp(self);
    return o ? o->featureId : 0;
}
void GameCore__InternalOpponent__SetWorldMapFeatureID__232(void* self, int32_t id) {
    if (auto* o = Opp(self)) o->featureId = id;
}
int32_t GameCore__InternalOpponent__NOT_IN_GRID__234() { return Gameplay().notInGrid; }

// ---- opponent manager ----
void* GameCore__InternalOpponentManager__InternalOpponentManager__235(int32_t value) {
    return TheWorld().objects.Make<HostOpponentManager>(value);
}
void GameCore__InternalOpponentManager___InternalOpponentManager__236(void* self) {
    if (self != nullptr && TheWorld().objects.IsPermanent(self)) return;  // the run's manager stays
    TheWorld().objects.Release<HostOpponentManager>(self);
}
void* GameCore__InternalOpponentManager__CreateLocalAI__237(void* self, uint32_t nameHash, const char* vehicle) {
    auto* manager = Manager(self);
    if (manager == nullptr || vehicle == nullptr) return nullptr;
    // The request is recorded before the refusal is checked, so a refused one still shows in the
    // list. A request without a vehicle is not recorded.
    manager->aiRequests.emplace_back(nameHash, vehicle);
    if (Gameplay().refuseArtificialDrivers) return nullptr;
    const std::string name = TheWorld().session.localization.ArtificialDriverName(nameHash);
    // The id is used up as the number is read and becomes the driver's persona id: after a reset
    // the first driver gets 1 and the second 2.
    uint32_t offlineId = manager->nextOfflineId++;
    // Chosen before the driver is added, so the search for a free place cannot meet the new driver
    // itself.
    const int32_t gridIndex = Gameplay().FreeGridIndex();
    HostOpponent& driver = Gameplay().AddOpponent(OpponentKind::LocalArtificial, static_cast<int64_t>(offlineId), name);
    driver.gridIndex = gridIndex;
    driver.vehicleName = vehicle;
    // Takes the waiting car id and puts 0 back in one step, so the next artificial driver does not
    // get the same car.
    driver.car = std::exchange(Gameplay().nextArtificialCar, 0);  // known before the module asks for the car
    // Ready and queued, and flagged for removal: an artificial driver serves the coming
    // event only, and the event's last steps have the engine remove it.
    driver.status = 0x4u | 0x8u | 0x20u;
    // One the module makes itself, not as the host has one join, fills the grid of the event
    // it runs: that event takes it.
    if (!Gameplay().artificialJoining && Gameplay().runningEvent) Gameplay().TakeEntrant(driver);
    // The module gets the address of the engine's own driver and passes it back as self in later
    // calls.
    return &driver;
}
void GameCore__InternalOpponentManager__RemoveFlaggedOpponents__238(void* self) {
    auto* manager = Manager(self);
    if (manager == nullptr) return;
    ++manager->flaggedRemovals;
    // The flagged drivers are gathered first and dropped afterwards, because Drop erases from the
    // very list this loop walks.
    std::vector<HostOpponent*> flagged;
    for (HostOpponent* opponent : Gameplay().opponents)
        if ((opponent->status & 0x20u) != 0) flagged.push_back(opponent);  // disposable
    for (HostOpponent* opponent : flagged) Drop(opponent);
}
void GameCore__InternalOpponentManager__RemoveAllOpponents__239(void* self) {
    auto* manager = Manager(self);
    if (manager == nullptr) return;
    ++manager->allRemovals;
    // Despite the name, only artificial drivers are removed; the local player and other players
    // stay in the list. They are gathered first for the same reason as above.
    std::vector<HostOpponent*> artificial;
    for (HostOpponent* opponent : Gameplay().opponents)
        if (opponent->kind == OpponentKind::LocalArtificial) artificial.push_back(opponent);
    for (HostOpponent* opponent : artificial) Drop(opponent);
}
void GameCore__InternalOpponentManager__Remove__240(void* self, void* opponent) {
    auto* manager = Manager(self);
    if (manager == nullptr) return;
    // The pointer is recorded as it came, even if it is no known driver. Only an artificial driver
    // is really dropped, so a request to remove a human leaves no more than this entry.
    manager->removed.push_back(opponent);
    if (HostOpponent* found = Opp(opponent); found != nullptr && found->kind == OpponentKind::LocalArtificial) Drop(found);
}
void GameCore__InternalOpponentManager__Reset__241(void* self) {
    if (auto* manager = Manager(self)) {
        ++manager->resets;
        manager->registry = nullptr;
        // With the registry gone no driver can count as having joined it, so the marks are cleared
        // along with it.
        for (HostOpponent* opponent : Gameplay().opponents) opponent->joined = false;
    }
}
void GameCore__InternalOpponentManager__Reset__242(void* self, void* registry) {
    if (auto* manager = Manager(self)) {
        ++manager->registryResets;
        manager->registry = registry;  // the humans join it at the next session step
        // Cleared even if the same registry is given again, since the marks say who has joined
        // since the last reset.
        for (HostOpponent* opponent : Gameplay().opponents) opponent->joined = false;
    }
}
// Has no self to look up, so it works on the run's own manager and does nothing before there is
// one.
void GameCore__InternalOpponentManager__ResetNextOfflineId__243() {
    if (HostOpponentManager* manager = Gameplay().opponentManager) {
        manager->nextOfflineId = 1;
        ++manager->offlineIdResets;
    }
}

// ---- the three kinds and the local player's own ----
void GameCore__InternalLocalArtificalOpponent__453(void*) {}
void GameCore__InternalLocalHumanOpponent__454(void*) {}
void GameCore__InternalRemoteHumanOpponent__464(void*) {}
void GameCore__InternalLocalHumanOpponent__SetDriverLevel__455(void* self, int32_t level) {
    if (auto* o = LocalHuman(self)) o->driverLevel = level;
}
int32_t GameCore__InternalLocalHumanOpponent__GetDriverLevel__456(void* self) {
    auto* o = LocalHuman(self);
    return o ? o->driverLevel : 0;
}
void GameCore__InternalLocalHumanOpponent__SetHeat__457(void* self, float heat) {
    if (auto* o = LocalHuman(self)) o->localHeat = heat;
}
float GameCore__InternalLocalHumanOpponent__GetHeat__458(void* self) {
    auto* o = LocalHuman(self);
    return o ? o->localHeat : 0.0f;
}
void GameCore__InternalLocalHumanOpponent__AssignPursuitExcalation__459(void* self, uint32_t escalation) {
    if (auto* o = LocalHuman(self)) o->escalation = escalation;
}
void GameCore__InternalLocalHumanOpponent__SetDriverSkill__460(void* self, int32_t skill, float value1, float value2, int32_t rank) {
    auto* o = LocalHuman(self);
    if (o == nullptr) return;
    // A reference into the map: a skill not seen before gets a null entry here, which the next
    // line fills. Later calls reuse the same slot, so a pointer GetDriverSkill returned earlier
    // sees the new values.
    HostDriverSkillSlot*& slot = o->skills[skill];
    if (slot == nullptr) slot = TheWorld().objects.Make<HostDriverSkillSlot>();
    slot->value1 = value1;
    slot->value2 = value2;
    slot->rank = rank;
}
void* GameCore__InternalLocalHumanOpponent__GetDriverSkill__461(void* self, int32_t skill) {
    auto* o = LocalHuman(self);
    if (o == nullptr) return nullptr;
    // Looks the skill up without adding it; indexing the map would leave a null entry for every
    // skill merely asked about.
    auto it = o->skills.find(skill);
    return it == o->skills.end() ? nullptr : it->second;
}
uint8_t GameCore__InternalLocalHumanOpponent__IsDriverSkillActive__462(void* self, int32_t skill) {
    auto* o = LocalHuman(self);
    // Active skills are a set of their own: giving a skill its values through SetDriverSkill does
    // not make it active.
    return o != nullptr && o->activeSkills.count(skill) != 0;
}
void* GameCore__InternalLocalHumanOpponent__GetPursuitData__463(void* self) {
    // Only the local player has pursuit data. The check comes first, so asking for another driver
    // does not create the pursuit.
    if (LocalHuman(self) == nullptr) return nullptr;
    PoliceState& police = TheWorld().services.police;
    // Made on first request and kept for the run in the police state, so every call returns the
    // same pursuit.
    if (police.pursuit == nullptr) police.pursuit = TheWorld().objects.MakePermanent<HostPursuit>();
    return police.pursuit;
}

void GameCore__DriverSkillSlot__478(void*) {}  // slots stay the engine's
void GameCore__DriverSkillSlot__value1__479(void* self, float value) {
    // GetDriverSkill returns the stored slot and not a copy, so writing here changes the local
    // player's skill directly.
    if (auto* s = Slot(self)) s->value1 = value;
}
float GameCore__DriverSkillSlot__value1__480(void* self) {
    auto* s = Slot(self);
    return s ? s->value1 : 0.0f;
}
void GameCore__DriverSkillSlot__value2__481(void* self, float value) {
    if (auto* s = Slot(self)) s->value2 = value;
}
float GameCore__DriverSkillSlot__value2__482(void* self) {
    auto* s = Slot(self);
    return s ? s->value2 : 0.0f;
}
void GameCore__DriverSkillSlot__rank__483(void* self, int32_t value) {
    if (auto* s = Slot(self)) s->rank = value;
}
int32_t GameCore__DriverSkillSlot__rank__484(void* self) {
    auto* s = Slot(self);
    return s ? s->rank : 0;
}

}  // namespace gchost::engine
