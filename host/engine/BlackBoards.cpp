// The blackboard, its board-monitor pairs, blackboard slots and point-of-interest flags.

#include "engine/EngineFunctions.h"
#include "world/World.h"

namespace gchost {

namespace {
// Holds the one blackboard of channels and boards, and gives the module access to board-monitor
// pairs, blackboard slots and flag words through untyped handles. The blackboard is created on
// first request and shared through the world's services, while pairs and slots are looked up by
// type on each call. Setters ignore a handle that does not resolve, and getters then answer 0 or
// null.
HostBlackBoardSlot* Slot(void* self) { return TheWorld().objects.Get<HostBlackBoardSlot>(self); }
HostBoardMonitorPair* Pair(void* self) { return TheWorld().objects.Get<HostBoardMonitorPair>(self); }
}  // namespace

HostBlackBoard& TheBlackBoard() {
    ServicesState& services = TheWorld().services;
    // Made once and remembered in the services, so later calls return the same object and a
    // pointer given out earlier still refers to the current blackboard.
    if (services.blackboard == nullptr) services.blackboard = TheWorld().objects.MakePermanent<HostBlackBoard>();
    return *services.blackboard;
}

namespace engine {

void* GameCore__BlackBoard__Get__12() { return &TheBlackBoard(); }
// The change is logged before the channel is checked. With 4 boards, a change to channel 4 or -1
// is added to the log but leaves the boards as they were, while channel 3 also overwrites the last
// board.
void GameCore__BlackBoard__Change__13(void* self, int32_t channel, uint32_t board) {
    HostBlackBoard* blackboard = TheWorld().objects.Get<HostBlackBoard>(self);
    if (blackboard == nullptr) return;
    blackboard->changes.emplace_back(channel, board);
    if (channel >= 0 && channel < static_cast<int32_t>(blackboard->boards.size())) blackboard->boards[static_cast<size_t>(channel)] = board;
}

void GameCore__BlackBoard__BoardMonitorPair__14(void* self) {
    ReleaseCopy<HostBoardMonitorPair>(TheWorld().objects, self);
}
void GameCore__BlackBoard__BoardMonitorPair__board__15(void* self, uint32_t value) {
    if (HostBoardMonitorPair* pair = Pair(self)) pair->board = value;
}
uint32_t GameCore__BlackBoard__BoardMonitorPair__board__16(void* self) {
    HostBoardMonitorPair* pair = Pair(self);
    // A 0 can mean a stored 0 or a handle that is not a pair; the caller cannot tell them apart.
    return pair ? pair->board : 0;
}
void GameCore__BlackBoard__BoardMonitorPair__monitor__17(void* self, uint32_t value) {
    if (HostBoardMonitorPair* pair = Pair(self)) pair->monitor = value;
}
uint32_t GameCore__BlackBoard__BoardMonitorPair__monitor__18(void* self) {
    HostBoardMonitorPair* pair = Pair(self);
    return pair ? pair->monitor : 0;
}

void GameCore__BlackBoardFlags__304(void* self) { ReleaseWord(self); }
void GameCore__BlackBoardFlags__mBits__305(void* self, uint32_t value) { SetWordBits(self, value); }
uint32_t GameCore__BlackBoardFlags__mBits__306(void* self) { return WordBits(self); }

void GameCore__BlackBoardSlot__307(void* self) {
    ReleaseCopy<HostBlackBoardSlot>(TheWorld().objects, self);
}
// The channel is stored as given, with no check against the number of boards on the blackboard.
void GameCore__BlackBoardSlot__mChannel__308(void* self, int32_t channel) {
    if (HostBlackBoardSlot* slot = Slot(self)) slot->channel = channel;
}
int32_t GameCore__BlackBoardSlot__mChannel__309(void* self) {
    HostBlackBoardSlot* slot = Slot(self);
    return slot ? slot->channel : 0;
}
// Key and name are always written together, so the slot never pairs a new key with an old name. A
// key that does not resolve resets both.
void GameCore__BlackBoardSlot__mBlackBoardKey__310(void* self, void* key) {
    HostStringKey* value = TheWorld().objects.Get<HostStringKey>(key);
    if (HostBlackBoardSlot* slot = Slot(self)) {
        slot->boardKey = value ? value->key : 0;
        slot->boardName = value ? value->text : std::string();
    }
}
void* GameCore__BlackBoardSlot__mBlackBoardKey__311(void* self) {
    // A new copy on every read; the module releases it.
    HostBlackBoardSlot* slot = Slot(self);
    return slot ? TheWorld().objects.Make<HostStringKey>(slot->boardKey, slot->boardName) : nullptr;
}
// Both handles must resolve; otherwise the slot's flags stay as they were.
void GameCore__BlackBoardSlot__mFlags__312(void* self, void* flags) {
    HostWord* word = TheWorld().objects.Get<HostWord>(flags);
    HostBlackBoardSlot* slot = Slot(self);
    if (slot != nullptr && word != nullptr) slot->flags = word->bits;
}
void* GameCore__BlackBoardSlot__mFlags__313(void* self) {
    HostBlackBoardSlot* slot = Slot(self);
    return slot ? TheWorld().objects.Make<HostWord>(slot->flags) : nullptr;
}

void GameCore__PoiBehaviorFlags__314(void* self) { ReleaseWord(self); }
void GameCore__PoiBehaviorFlags__mBits__315(void* self, uint32_t value) { SetWordBits(self, value); }
uint32_t GameCore__PoiBehaviorFlags__mBits__316(void* self) { return WordBits(self); }

}  // namespace engine
}  // namespace gchost
