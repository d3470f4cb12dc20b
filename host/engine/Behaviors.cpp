// Behaviour containers, behaviour owners, behaviour slots and flag words.

#include "engine/EngineFunctions.h"
#include "world/World.h"

namespace gchost {

namespace {
// Keeps the host's record of behaviour containers, behaviour slots and flag words, which the
// module sees only as untyped handles. Each handle is looked up by type in the world's object
// store before its fields are touched, and a lookup that yields null turns a setter into a no-op
// and a slot getter into a null result. Container calls only set state and count themselves. Slot
// values go in from key and word objects and come back out as newly made ones.
HostBehaviorContainer* Container(void* self) { return TheWorld().objects.Get<HostBehaviorContainer>(self); }
HostWord* Word(void* self) { return TheWorld().objects.Get<HostWord>(self); }
HostBehaviorSlot* Slot(void* self) { return TheWorld().objects.Get<HostBehaviorSlot>(self); }
}  // namespace

namespace engine {

// The container is made whatever the instance lookup returns, so its instance field can be null.
void* GameCore__InternalBehaviorContainer__InternalBehaviorContainer__106(void* instance) {
    auto* container = TheWorld().objects.Make<HostBehaviorContainer>();
    container->instance = TheWorld().objects.Get<HostInstance>(instance);
    return container;
}
void GameCore__InternalBehaviorContainer___InternalBehaviorContainer__107(void* self) {
    TheWorld().objects.Release<HostBehaviorContainer>(self);
}
// A repeated load replaces the owner and is counted again; the active flag is left as it was.
void GameCore__InternalBehaviorContainer__Load__108(void* self, void* owner) {
    if (HostBehaviorContainer* container = Container(self)) {
        container->owner = TheWorld().objects.Get<HostBehaviorOwner>(owner);
        ++container->loads;
    }
}
// The flag is simply set while the counter rises on each call: two activations in a row leave
// active true and activations at 2.
void GameCore__InternalBehaviorContainer__Activate__109(void* self) {
    if (HostBehaviorContainer* container = Container(self)) {
        container->active = true;
        ++container->activations;
    }
}
void GameCore__InternalBehaviorContainer__Deactivate__110(void* self) {
    if (HostBehaviorContainer* container = Container(self)) {
        container->active = false;
        ++container->deactivations;
    }
}

void GameCore__ObjFlags__289(void* self) { ReleaseWord(self); }
void GameCore__ObjFlags__mBits__290(void* self, uint32_t value) { SetWordBits(self, value); }
uint32_t GameCore__ObjFlags__mBits__291(void* self) { return WordBits(self); }
void GameCore__BehaviorFlags__294(void* self) { ReleaseWord(self); }
void GameCore__BehaviorFlags__mBits__295(void* self, uint32_t value) { SetWordBits(self, value); }
uint32_t GameCore__BehaviorFlags__mBits__296(void* self) { return WordBits(self); }

void GameCore__BehaviorSlot__297(void* self) { ReleaseCopy<HostBehaviorSlot>(TheWorld().objects, self); }
// The slot takes over the key's number and text rather than the key object. A key that does not
// resolve clears the channel to 0 and an empty name.
void GameCore__BehaviorSlot__mBehaviorChannel__298(void* self, void* key) {
    HostStringKey* value = TheWorld().objects.Get<HostStringKey>(key);
    if (HostBehaviorSlot* slot = Slot(self)) {
        slot->channelKey = value ? value->key : 0;
        slot->channelName = value ? value->text : std::string();
    }
}
void* GameCore__BehaviorSlot__mBehaviorChannel__299(void* self) {
    HostBehaviorSlot* slot = Slot(self);
    return slot ? TheWorld().objects.Make<HostStringKey>(slot->channelKey, slot->channelName) : nullptr;
}
void GameCore__BehaviorSlot__mBehaviorType__300(void* self, void* key) {
    HostStringKey* value = TheWorld().objects.Get<HostStringKey>(key);
    if (HostBehaviorSlot* slot = Slot(self)) {
        slot->typeKey = value ? value->key : 0;
        slot->typeName = value ? value->text : std::string();
    }
}
void* GameCore__BehaviorSlot__mBehaviorType__301(void* self) {
    HostBehaviorSlot* slot = Slot(self);
    return slot ? TheWorld().objects.Make<HostStringKey>(slot->typeKey, slot->typeName) : nullptr;
}
// Unlike the key setters, this one does not clear on a failed lookup: when the flags word does not
// resolve, the slot keeps its earlier flags.
void GameCore__BehaviorSlot__mFlags__302(void* self, void* flags) {
    HostWord* word = Word(flags);
    HostBehaviorSlot* slot = Slot(self);
    if (slot != nullptr && word != nullptr) slot->flags = word->bits;
}
// The word handed back is made from the slot's bits, so changing it has no effect on the slot
// until it is passed to the setter.
void* GameCore__BehaviorSlot__mFlags__303(void* self) {
    HostBehaviorSlot* slot = Slot(self);
    return slot ? TheWorld().objects.Make<HostWord>(slot->flags) : nullptr;
}

void GameCore__IInternalBehaviorOwner__452(void*) {}  // owners belong to their instances

}  // namespace engine
}  // namespace gchost
