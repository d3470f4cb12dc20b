// The session bridge, power-ups, the loading monitor, the debug screen and the session log.

#include "engine/EngineFunctions.h"
#include "world/World.h"

namespace gchost::engine {

namespace {
// Answers the engine's session calls out of the world's session state, mostly by recording what
// was asked. Marshal calls go through Bridge, which accepts only the object handed out by Get, so
// Get has to come first; with another pointer they record nothing, and those with a result return
// 0. Some calls append to lists that keep the order of events, others set a current value that a
// later call reads back. The power-up, loading, screen and log calls have no object to check and
// work on the state directly.
SessionState& Session() { return TheWorld().session; }
SessionBridgeState* Bridge(void* self) {
    SessionBridgeState& bridge = Session().bridge;
    // Before Get has made the bridge the stored pointer is null too, so without the first test a
    // null self would be accepted.
    return self != nullptr && self == bridge.bridge ? &bridge : nullptr;
}
}  // namespace

// ---- session bridge ----
void GameCore__Marshal__48(void*) {}  // the bridge stays the engine's
void* GameCore__Marshal__Get__49() {
    SessionBridgeState& bridge = Session().bridge;
    // Tested before the stored bridge, so a refusal also applies when one already exists. A
    // pointer handed out earlier is still accepted by Bridge.
    if (bridge.refuseBridge) return nullptr;
    if (bridge.bridge == nullptr) bridge.bridge = TheWorld().objects.MakePermanent<HostMarshal>();
    return bridge.bridge;
}
void GameCore__Marshal__HandleTutorial__50(void* self, int32_t source) {
    if (auto* b = Bridge(self)) b->tutorials.push_back(source);
}
uint8_t GameCore__Marshal__IsSkillLearned__51(void* self, int32_t skill) {
    auto* b = Bridge(self);
    if (b == nullptr) return 0;
    // The query is recorded whatever the answer, so skills not learned appear in the list too.
    b->skillQueries.push_back(skill);
    return b->learnedSkills.count(skill) != 0;
}
uint8_t GameCore__Marshal__CheckFirstClick__52(void* self, const char* text) {
    auto* b = Bridge(self);
    if (b == nullptr || text == nullptr) return 0;
    // True the first time a text is checked.
    for (const std::string& seen : b->firstClicks)
        if (seen == text) return 0;
    // Keeps a copy and compares by content, so the caller may reuse its buffer. Checking "a", "b"
    // and "a" again answers 1, 1, 0.
    b->firstClicks.emplace_back(text);
    return 1;
}
void GameCore__Marshal__EnableGhosting__53(void* self, int32_t on, float duration) {
    if (auto* b = Bridge(self)) b->ghosting.emplace_back(on != 0, duration);
}
void GameCore__Marshal__SetBuff__54(void* self, int32_t buff, float value) {
    // One value is held per buff: setting buff 3 to 0.5 and then to 0.8 leaves 0.8. The values do
    // not add up, and a single ClearBuff removes the entry.
    if (auto* b = Bridge(self)) b->buffs[buff] = value;
}
void GameCore__Marshal__ClearBuff__55(void* self, int32_t buff) {
    if (auto* b = Bridge(self)) b->buffs.erase(buff);
}
void GameCore__Marshal__SetDebuff__56(void* self, int32_t debuff, float value) {
    // Debuffs have their own table, so the same number can be present here and among the buffs
    // without either clearing the other.
    if (auto* b = Bridge(self)) b->debuffs[debuff] = value;
}
void GameCore__Marshal__ClearDebuff__57(void* self, int32_t debuff) {
    if (auto* b = Bridge(self)) b->debuffs.erase(debuff);
}
void GameCore__Marshal__EnableKeyboard__58(void* self, int32_t enable) {
    if (auto* b = Bridge(self)) b->keyboard.push_back(enable != 0);
}
void GameCore__Marshal__LaunchEvent__59(void* self, uint32_t a, uint32_t b) {
    // The pointer is called bridge here because b is already the second event value.
    if (auto* bridge = Bridge(self)) bridge->launches.emplace_back(a, b);
}
void GameCore__Marshal__OrderEventGrid__60(void* self, void* packet) {
    auto* b = Bridge(self);
    if (b == nullptr) return;
    // The engine copies the proposed entries now (the module drops its packet after the
    // call) and answers at the next session step with the grid-ordered message.
    SessionBridgeState::GridOrder order;
    // A count of zero or less leaves the order without entries, but it is still queued below and
    // so still awaits its answer.
    int32_t count = GameCore__EventGridPacket__GetOpponentCount__475(packet);
    for (int32_t i = 0; i < count; ++i)
        order.entries.emplace_back(GameCore__EventGridPacket__GetPersonaId__476(packet, i),
                                   GameCore__EventGridPacket__GetOpponentGridIndex__477(packet, i));
    // The copy has to be taken before the move on the next line, which leaves the local order
    // emptied. The first list is the record of orders, the second the queue of those still to be
    // answered.
    b->gridOrders.push_back(order);
    b->pendingGridOrders.push_back(std::move(order));
}
uint8_t GameCore__Marshal__GetIsMetricUnits__61(void* self) {
    auto* b = Bridge(self);
    return b != nullptr && b->metricUnits;
}
void GameCore__Marshal__OnEventArbitrated__62(void* self) {
    if (auto* b = Bridge(self)) ++b->arbitratedNotices;
}

// ---- power-ups ----
void GameCore__Powerups__269(void*) {}
void GameCore__Powerups__AssignPowerupConfiguration__270(int32_t configuration) { Session().powerups.configurations.push_back(configuration); }
void GameCore__Powerups__RechargeAllPowerups__271() { ++Session().powerups.recharges; }
// Only the pointer is recorded; nothing is read or written through it here, and a null is recorded
// as well.
void GameCore__Powerups__FillEntrantArbitratedPacket__272(void* line) {
    // The line's power-up use is written by whoever keeps result lines; here it is recorded.
    Session().powerups.filledLines.push_back(line);
}

// ---- loading monitor and screen ----
void GameCore__LoadingMonitor__245(void*) {}
// Loading is a count that this call reads without lowering, so asking repeatedly does not bring
// the end nearer. It is separate from the block below.
uint8_t GameCore__LoadingMonitor__IsLoading__246() { return Session().loading.loadingLeft > 0; }
void GameCore__LoadingMonitor__HitBlock__247() {
    LoadingState& loading = Session().loading;
    ++loading.hits;
    loading.blocking = true;
    // Each hit starts the count again in full: with blockFrames at 10 and 4 left, another hit
    // makes it 10, not 14.
    loading.blockLeft = loading.blockFrames;
}
uint8_t GameCore__LoadingMonitor__IsBlocking__248() { return Session().loading.blocking; }
void GameCore__LoadingMonitor__ResetBlock__249() {
    LoadingState& loading = Session().loading;
    ++loading.resets;
    // The flag and the count are cleared together, since IsBlocking looks only at the flag and a
    // leftover count would disagree with it.
    loading.blocking = false;
    loading.blockLeft = 0;
}
void GameCore__LoadingMonitor__EnableLoadingScreen__250(int32_t show) {
    LoadingState& loading = Session().loading;
    loading.screens.push_back(show != 0);
    loading.screenShown = show != 0;
    // Hiding the screen only clears the flag and leaves the loading count alone, so IsLoading can
    // still be true with no screen shown.
    if (show != 0) loading.StartLoading();  // showing the screen starts a load
}
void GameCore__Screen__325(void*) {}
void GameCore__Screen__Print__326(int32_t x, int32_t y, const char* text) {
    if (text != nullptr) Session().printed.emplace_back(x, y, text);
}

// ---- session log ----
void GameCore__BrillGC__443(void*) {}
void GameCore__BrillGC__SetNextRaceForceOpponentLevel__444(int32_t level) { Session().log.forcedOpponentLevel = level; }
int32_t GameCore__BrillGC__GetNextRaceForceOpponentLevel__445() { return Session().log.forcedOpponentLevel; }
void GameCore__BrillGC__SetIsPostRace__446(uint8_t value) { Session().log.postRace = value != 0; }
uint8_t GameCore__BrillGC__GetIsPostRace__447() { return Session().log.postRace; }
void GameCore__BrillGC__LogTimedStatePush__448(const char* state) {
    // Pushes and pops share one list to keep their order: entering and leaving "menu" gives
    // "+menu", "-menu". Pairs are not matched, so a pop without a push is recorded as it comes.
    // The null test is needed because a null pointer cannot be appended to a string.
    if (state != nullptr) Session().log.timedStates.push_back(std::string("+") + state);
}
void GameCore__BrillGC__LogTimedStatePop__449(const char* state) {
    if (state != nullptr) Session().log.timedStates.push_back(std::string("-") + state);
}
void GameCore__BrillGC__LogEventEntered__450(int32_t event, uint8_t flag) { Session().log.eventsEntered.emplace_back(event, flag != 0); }
// The pointer leads into the stored name itself, so it must not be kept across a change of that
// name.
const char* GameCore__BrillGC__GetCurrentEventName__451() { return Session().log.currentEventName.c_str(); }

}  // namespace gchost::engine
