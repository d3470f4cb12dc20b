// The attribute database: collections, attribute handles, string keys, collection keys.

#include <algorithm>

#include "engine/EngineFunctions.h"
#include "runtime/Runtime.h"
#include "world/World.h"

namespace gchost {

namespace {

// Fetched from the world at each call and not kept, so a lookup always sees the world's current
// database.
AttributeDatabase& Db() { return TheWorld().attributes; }
HostRecordView* View(void* self) { return TheWorld().objects.Get<HostRecordView>(self); }
/// The record behind a loaded view, or null.
HostRecord* LoadedRecord(void* self) {
    // Being loaded and having a record are separate conditions. The record is resolved again at
    // each call, so a view marked loaded still gives null once its record cannot be found.
    HostRecordView* view = View(self);
    return view != nullptr && view->loaded ? view->Record() : nullptr;
}
/// The record behind a view whether loaded or not (keys, parents, derivation).
HostRecord* AnyRecord(void* self) {
    HostRecordView* view = View(self);
    return view != nullptr ? view->Record() : nullptr;
}
HostAttributeHandle* Handle(void* self) { return TheWorld().objects.Get<HostAttributeHandle>(self); }
HostAttribute* HandleAttribute(void* self, bool* inherited = nullptr) {
    // A handle holds only keys, so its attribute is looked up afresh at each call and no pointer
    // is cached. The search starts at the handle's own record and can end in a parent; `inherited`
    // reports which, and callers that do not care leave it null.
    HostAttributeHandle* handle = Handle(self);
    if (handle == nullptr) return nullptr;
    HostRecord* record = Db().FindDerived(handle->classKey, handle->collectionKey);
    return record ? Db().Lookup(*record, handle->key, inherited) : nullptr;
}

}  // namespace

namespace engine {

// ---- GameCore.Attribute ----
void GameCore__Attribute__0(void* self) { ReleaseCopy<HostAttributeHandle>(TheWorld().objects, self); }
uint8_t GameCore__Attribute__IsValid__1(void* self) { return HandleAttribute(self) != nullptr; }
uint8_t GameCore__Attribute__IsInherited__2(void* self) {
    bool inherited = false;
    return HandleAttribute(self, &inherited) != nullptr && inherited;
}
uint8_t GameCore__Attribute__IsMutable__3(void* self) {
    HostAttributeHandle* handle = Handle(self);
    // Only the record decides: the attribute key plays no part in the answer.
    HostRecord* record = handle ? Db().FindDerived(handle->classKey, handle->collectionKey) : nullptr;
    return record != nullptr && record->dynamic;
}
uint32_t GameCore__Attribute__GetKey__4(void* self) {
    HostAttributeHandle* handle = Handle(self);
    return handle ? handle->key : 0;
}
uint32_t GameCore__Attribute__GetSize__6(void* self) {
    HostAttribute* attribute = HandleAttribute(self);
    // The size of one element. The number of elements comes from GetLength and is not multiplied
    // in.
    return attribute ? ElementSize(attribute->type) : 0;
}
uint32_t GameCore__Attribute__GetLength__7(void* self) {
    HostAttribute* attribute = HandleAttribute(self);
    return attribute ? attribute->Length() : 0;
}
uint8_t GameCore__Attribute__SetLength__8(void* self, uint32_t length) {
    // Grows or shrinks a local attribute of a dynamic record; storage never moves, so a
    // shrunk attribute only hides its tail.
    bool inherited = false;
    // The attribute may have been found in a parent while `record` is the handle's own record.
    // Refusing inherited attributes below keeps a resize through a child from changing the
    // parent's attribute.
    HostAttribute* attribute = HandleAttribute(self, &inherited);
    HostAttributeHandle* handle = Handle(self);
    HostRecord* record = handle ? Db().FindDerived(handle->classKey, handle->collectionKey) : nullptr;
    if (attribute == nullptr || inherited || record == nullptr || !record->dynamic) return 0;
    // Tested before anything is changed: 65536 elements are accepted, 65537 are refused and the
    // old length stays.
    if (length > 0x10000) return 0;
    while (attribute->Length() < length) attribute->Grow(TheWorld().objects);
    // Elements go one at a time from the end: from length 5 to 3, two are dropped and the first
    // three keep their places. Plain types live in `cells`, the others in `values`.
    while (attribute->Length() > length) {
        if (IsPlain(attribute->type)) attribute->cells.pop_back();
        else attribute->values.pop_back();  // the value object stays in the store
    }
    return 1;
}
void GameCore__Attribute__Release__9(void* self) {
    // Only counted; the handle is not given up here.
    if (HostAttributeHandle* handle = Handle(self)) ++handle->releases;
}

// ---- GameCore.InternalCollection ----
void GameCore__InternalCollection__111(void* self) {
    if (self == nullptr) return;
    auto& pending = TheWorld().pendingLoads;
    // The pending list holds bare pointers, so the collection must leave it before it is released,
    // or the list would keep a pointer to a released object.
    pending.erase(std::remove(pending.begin(), pending.end(), self), pending.end());
    TheWorld().objects.Release<HostCollection>(self);
}
void* GameCore__InternalCollection__InternalCollection__112(uint32_t classKey, uint32_t collectionKey) {
    return TheWorld().objects.Make<HostCollection>(classKey, collectionKey);
}
void GameCore__InternalCollection__LoadSync__113(void* self) {
    // Ignores the load delay that Load obeys. With no record behind the keys the view ends up not
    // loaded.
    if (HostRecordView* view = View(self)) view->loaded = view->Record() != nullptr;
}
uint8_t GameCore__InternalCollection__IsValid__114(void* self) { return LoadedRecord(self) != nullptr; }
const char* GameCore__InternalCollection__GetName__115(void* self) {
    HostRecord* record = AnyRecord(self);
    // Points into the record's own string, so it must not be used after the record is gone or
    // renamed.
    return record ? record->name.c_str() : nullptr;
}
uint32_t GameCore__InternalCollection__GetCollection__116(void* self) {
    HostRecordView* view = View(self);
    // Read from the view itself, so the key is known even when no record matches it.
    return view ? view->collectionKey : 0;
}
uint32_t GameCore__InternalCollection__GetClass__117(void* self) {
    HostRecordView* view = View(self);
    return view ? view->classKey : 0;
}
uint32_t GameCore__InternalCollection__GetParent__118(void* self) {
    HostRecord* record = LoadedRecord(self);
    return record ? record->parentKey : 0;
}
void GameCore__InternalCollection__SetParent__119(void* self, uint32_t parent) {
    // Only the key is stored; nothing here checks that a record with that key exists.
    if (HostRecord* record = AnyRecord(self)) record->parentKey = parent;
}
uint8_t GameCore__InternalCollection__IsDynamic__120(void* self) {
    HostRecord* record = AnyRecord(self);
    return record != nullptr && record->dynamic;
}
void* GameCore__InternalCollection__Get__121(void* self, uint32_t attributeKey) {
    HostRecordView* view = View(self);
    if (view == nullptr) return nullptr;
    // A handle is made even when the record has no such attribute; the caller finds out through
    // IsValid. The keys are copied, so a handle taken while the view was loaded still resolves
    // after Unload.
    auto* handle = TheWorld().objects.Make<HostAttributeHandle>();
    // A handle on an unloaded record names no record: it is invalid and has length 0.
    handle->classKey = view->loaded ? view->classKey : 0;
    handle->collectionKey = view->loaded ? view->collectionKey : 0;
    handle->key = attributeKey;
    return handle;
}
uint8_t GameCore__InternalCollection__Contains__122(void* self, uint32_t attributeKey) {
    HostRecord* record = LoadedRecord(self);
    // Inherited attributes count here, unlike in LocalAttribCount.
    return record != nullptr && Db().Lookup(*record, attributeKey) != nullptr;
}
uint32_t GameCore__InternalCollection__LocalAttribCount__123(void* self) {
    HostRecord* record = LoadedRecord(self);
    if (record == nullptr) return 0;
    // Removed attributes stay in the map with a flag, so its size would be too high: five entries
    // with two removed count as 3.
    return static_cast<uint32_t>(std::count_if(record->attributes.begin(), record->attributes.end(),
                                               [](const auto& entry) { return !entry.second.removed; }));
}
uint8_t GameCore__InternalCollection__Add__124(void* self, uint32_t attributeKey, uint32_t count) {
    // Adds a local 32-bit attribute of `count` zero elements to a loaded record.
    HostRecord* record = LoadedRecord(self);
    // Only a local attribute blocks the key, so one that is merely inherited can be added locally.
    // A count of 0 is accepted.
    if (record == nullptr || record->Local(attributeKey) != nullptr || count > 0x10000) return 0;
    Db().AddAttribute(*record, attributeKey, AttributeType::UInt32, count);
    return 1;
}
uint8_t GameCore__InternalCollection__Remove__125(void* self, uint32_t attributeKey) {
    HostRecord* record = LoadedRecord(self);
    // Only local attributes can be removed; an inherited one gives 0 and the parent is untouched.
    HostAttribute* attribute = record ? record->Local(attributeKey) : nullptr;
    if (attribute == nullptr) return 0;
    attribute->removed = true;  // storage stays: facades over it remain safe
    return 1;
}
void GameCore__InternalCollection__Modify__126(void* self, uint32_t, uint32_t, uint32_t) {
    if (HostRecord* record = AnyRecord(self)) ++record->modifications;
}
void GameCore__InternalCollection__Unmodify__127(void* self) {
    // Clears the whole count, however many Modify calls came before.
    if (HostRecord* record = AnyRecord(self)) record->modifications = 0;
}
uint32_t GameCore__InternalCollection__GenerateUniqueKey__128(void* self, uint32_t seed, const char* name) {
    HostRecordView* view = View(self);
    if (view == nullptr || name == nullptr) return 0;
    uint32_t key = Hash32(name) ^ seed;
    // Steps upward past taken keys and past 0, which callers get for failure: if the start is 0x10
    // and 0x10 and 0x11 are taken, the result is 0x12. The key is not reserved, so the same call
    // gives it again until a record uses it. The bound of 65536 steps keeps a crowded class from
    // stalling the call.
    for (int tries = 0; tries < 1 << 16 && (key == 0 || Db().Find(view->classKey, key) != nullptr); ++tries) ++key;
    return key;
}
void GameCore__InternalCollection__Reserve__129(void*, uint32_t) {}
void* GameCore__InternalCollection__GetAttributePointer__130(void* self, uint32_t attributeKey, uint32_t index) {
    HostRecord* record = LoadedRecord(self);
    if (record == nullptr) return nullptr;
    // Lookup also finds inherited attributes, so the pointer may lead into a parent's storage, and
    // a write through it would change the parent.
    HostAttribute* attribute = Db().Lookup(*record, attributeKey);
    return attribute ? attribute->Element(index) : nullptr;
}
uint8_t GameCore__InternalCollection__IsDerivedFrom__131(void* self, uint32_t key) {
    HostRecord* record = AnyRecord(self);
    return record != nullptr && Db().IsDerivedFrom(*record, key);
}
void GameCore__InternalCollection__Load__132(void* self) {
    HostRecordView* view = View(self);
    if (view == nullptr || view->loaded) return;
    auto* collection = view->As<HostCollection>();
    int delay = Db().loadDelayFrames;
    // With no delay set, or for a view that is not a collection, loading finishes within the call,
    // just as in LoadSync.
    if (collection == nullptr || delay <= 0) {
        view->loaded = view->Record() != nullptr;
        return;
    }
    // A negative count means not waiting. With a delay of 3 the first call sets 3 and queues the
    // collection; a second call sees 3 and neither queues it twice nor restarts the wait. The view
    // stays unloaded meanwhile.
    if (collection->framesLeft < 0) {
        collection->framesLeft = delay;
        TheWorld().pendingLoads.push_back(self);
    }
}
void GameCore__InternalCollection__Unload__133(void* self) {
    // Only the flag is dropped; the record and its attributes stay, so a later Load can bring the
    // view back.
    if (HostRecordView* view = View(self)) view->loaded = false;
}
uint32_t GameCore__InternalCollection__Hash__134(const char* text) { return text ? Hash32(text) : 0; }

// ---- GameCore.StringKey ----
void GameCore__StringKey__292(void* self) { ReleaseCopy<HostStringKey>(TheWorld().objects, self); }
uint32_t GameCore__StringKey__GetKey__293(void* self) {
    HostStringKey* key = TheWorld().objects.Get<HostStringKey>(self);
    return key ? key->key : 0;
}

// ---- GCollectionKey ----
void GCollectionKey__838(void* self) { ReleaseCopy<HostCollectionKey>(TheWorld().objects, self); }
void* GCollectionKey__GCollectionKey__839(uint32_t collectionKey) { return TheWorld().objects.Make<HostCollectionKey>(collectionKey); }
uint32_t GCollectionKey__GetCollectionKey__840(void* self) {
    HostCollectionKey* key = TheWorld().objects.Get<HostCollectionKey>(self);
    return key ? key->key : 0;
}

}  // namespace engine
}  // namespace gchost
