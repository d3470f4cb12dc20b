/*
 * Stores typed attributes on records and answers lookups by class key and collection key,
 * following parent records and base classes. Each record is owned by one map and indexed by a
 * second under the swapped key pair, so AddRecord has to fill both. Adding a record or declaring a
 * class draws a new generation number, which tells a HostRecordView that its remembered result may
 * be stale. Elements are only ever appended, to containers that do not move them, because the
 * module keeps their addresses. AdvanceLoads finishes delayed loads by looking the record up when
 * the wait ends.
 */
#include "world/AttributeDatabase.h"

#include <algorithm>
#include <cstring>

#include "runtime/Runtime.h"
#include "world/Vectors.h"
#include "world/VisitedSet.h"
#include "world/World.h"

namespace gchost {

namespace {
struct TypeInfo {
    AttributeType type;
    const char* name;
    uint32_t size;
};
// The sizes are those reported for an element, not the storage it takes: a byte reports 1 but
// occupies a whole 8-byte cell.
constexpr TypeInfo kTypes[] = {
    {AttributeType::Byte, "byte", 1},          {AttributeType::Bool, "bool", 1},
    {AttributeType::Int16, "int16", 2},        {AttributeType::UInt16, "uint16", 2},
    {AttributeType::Int32, "int32", 4},        {AttributeType::UInt32, "uint32", 4},
    {AttributeType::Float, "float", 4},        {AttributeType::Text, "text", 8},
    {AttributeType::Vector, "vector", 12},     {AttributeType::CollectionKey, "key", 4},
    {AttributeType::StringKey, "stringkey", 4}, {AttributeType::BlackBoardSlot, "blackboardslot", 12},
    {AttributeType::BehaviorSlot, "behaviorslot", 12}, {AttributeType::Word, "word", 4},
};
const TypeInfo& Info(AttributeType type) {
    for (const TypeInfo& info : kTypes)
        if (info.type == type) return info;
    // A type with no row in the table is treated as a byte, so callers need no null check.
    return kTypes[0];
}
}  // namespace

// The match is exact and case-sensitive; on failure the caller's type is left as it was.
bool ParseAttributeType(const std::string& name, AttributeType& type) {
    for (const TypeInfo& info : kTypes) {
        if (name == info.name) {
            type = info.type;
            return true;
        }
    }
    return false;
}
const char* AttributeTypeName(AttributeType type) { return Info(type).name; }
uint32_t ElementSize(AttributeType type) { return Info(type).size; }
// Relies on the order of the enum: the kinds up to Text live in cells, the ones after it in
// values. A new kind must be placed on the right side of Text.
bool IsPlain(AttributeType type) { return type <= AttributeType::Text; }

// ---- attributes ----

uint32_t HostAttribute::Length() const {
    return static_cast<uint32_t>(IsPlain(type) ? cells.size() : values.size());
}

void* HostAttribute::Element(uint32_t index) {
    if (index >= Length()) return nullptr;
    if (IsPlain(type)) return cells[index].bytes.data();
    // A record value is handed out as the host object's own address, not the address of the slot
    // in the vector, which may move as the vector grows.
    return values[index];
}

void HostAttribute::Grow(Objects& objects) {
    switch (type) {
        case AttributeType::Text: {
            // The string goes into the deque before its address is taken, and a deque does not
            // move its elements on emplace_back. In a vector, growth could move a short string and
            // leave the cell pointing at freed memory.
            texts.emplace_back();
            const char* address = texts.back().c_str();
            Cell cell;
            std::memcpy(cell.bytes.data(), &address, sizeof address);
            cells.push_back(cell);
            return;
        }
        case AttributeType::Vector: values.push_back(objects.MakePermanent<HostVector3>()); return;
        case AttributeType::CollectionKey: values.push_back(objects.MakePermanent<HostCollectionKey>()); return;
        case AttributeType::StringKey: values.push_back(objects.MakePermanent<HostStringKey>()); return;
        case AttributeType::BlackBoardSlot: values.push_back(objects.MakePermanent<HostBlackBoardSlot>()); return;
        case AttributeType::BehaviorSlot: values.push_back(objects.MakePermanent<HostBehaviorSlot>()); return;
        case AttributeType::Word: values.push_back(objects.MakePermanent<HostWord>()); return;
        // The remaining plain kinds share one zeroed 8-byte cell, whatever their own size.
        default: cells.emplace_back(); return;
    }
}

// ---- database ----

AttributeDatabase::AttributeDatabase() {
    // The classes whose keys the module holds as constants.
    DeclareClass("gameplay", kGameplayClass, 0);
    DeclareClass("fe_flashers", 0x9d83c31bu, 0);
}

uint64_t AttributeDatabase::NextGeneration() {
    // Shared by all databases, so a view that outlives one database cannot mistake another's
    // generation for it. The first number given is 1, which leaves 0 for a view that has looked
    // nothing up.
    static uint64_t last = 0;
    return ++last;
}

HostClass& AttributeDatabase::DeclareClass(const std::string& name, uint32_t key, uint32_t baseKey) {
    if (key == 0) key = Hash32(name);
    // Redeclaring a key replaces its name and base, which can change what FindDerived finds, so
    // the generation changes here even when no class is new.
    generation_ = NextGeneration();
    HostClass& cls = classes[key];
    cls.key = key;
    cls.name = name;
    cls.baseKey = baseKey;
    return cls;
}

uint32_t AttributeDatabase::ClassKey(const std::string& name) const {
    // Goes in key order, so of two classes with one name the lower key is returned.
    for (const auto& [key, cls] : classes)
        if (cls.name == name) return key;
    return Hash32(name);
}

// Returns the existing record when the pair is already there, leaving its contents and the
// generation alone.
HostRecord& AttributeDatabase::AddRecord(uint32_t classKey, uint32_t collectionKey) {
    auto& slot = records_[{classKey, collectionKey}];
    if (!slot) {
        slot = std::make_unique<HostRecord>();
        slot->classKey = classKey;
        slot->collectionKey = collectionKey;
        byCollection_.emplace(std::pair{collectionKey, classKey}, slot.get());
        generation_ = NextGeneration();
    }
    return *slot;
}

HostRecord* AttributeDatabase::Find(uint32_t classKey, uint32_t collectionKey) {
    auto it = records_.find({classKey, collectionKey});
    return it == records_.end() ? nullptr : it->second.get();
}

HostRecord* AttributeDatabase::FindAnyClass(uint32_t collectionKey) {
    // Class 0 is the lowest possible second half of the pair, so this lands on the collection's
    // first record in class order, or just past where it would be.
    auto it = byCollection_.lower_bound({collectionKey, 0});
    return it != byCollection_.end() && it->first.first == collectionKey ? it->second : nullptr;
}

HostAttribute* AttributeDatabase::Inherited(HostRecord& record, uint32_t key, bool* inherited) {
    HostRecord* holder = Holder(record, key);
    if (holder == nullptr) return nullptr;
    if (inherited) *inherited = holder != &record;
    return holder->Local(key);
}

// Parents are looked up under the record's exact class, and a missing parent ends the walk. Local
// treats a removed attribute as absent, so a parent's value shows through it.
HostRecord* AttributeDatabase::Holder(HostRecord& record, uint32_t key) {
    VisitedSet<const HostRecord*> visited;
    HostRecord* current = &record;
    while (current != nullptr && visited.Insert(current)) {
        if (current->Local(key) != nullptr) return current;
        current = current->parentKey == 0 ? nullptr : Find(current->classKey, current->parentKey);
    }
    return nullptr;
}

bool AttributeDatabase::IsDerivedFrom(HostRecord& record, uint32_t key) {
    VisitedSet<const HostRecord*> visited;
    HostRecord* current = &record;
    while (current != nullptr && visited.Insert(current)) {
        if (current->collectionKey == key) return true;
        if (ClassDerivesFrom(current->classKey, key)) return true;
        current = current->parentKey == 0 ? nullptr : Find(current->classKey, current->parentKey);
    }
    return false;
}

// An attribute that already has elements keeps its type and contents and is only lengthened: with
// 2 elements, a request for 3 adds one, and a request for 1 changes nothing.
HostAttribute& AttributeDatabase::AddAttribute(HostRecord& record, uint32_t key, AttributeType type, uint32_t length) {
    HostAttribute& attribute = record.attributes[key];
    if (attribute.removed || attribute.Length() == 0) {
        // A fresh (or revived) attribute; a removed one's old storage stays where it was.
        if (attribute.removed) {
            auto& graveyard = TheWorld().attributeGraveyard;
            // Moving the attribute hands over its deques' blocks, so element addresses given out
            // earlier stay valid in the graveyard.
            graveyard.push_back(std::make_unique<HostAttribute>(std::move(attribute)));
            attribute = HostAttribute{};
        }
        attribute.key = key;
        attribute.type = type;
    }
    while (attribute.Length() < length) attribute.Grow(TheWorld().objects);
    return attribute;
}

bool AttributeDatabase::ClassDerivesFrom(uint32_t classKey, uint32_t baseKey) const {
    VisitedSet<uint32_t> visited;
    // An undeclared class still counts as derived from itself, as the comparison comes before the
    // lookup. Key 0 ends the walk and so matches nothing.
    for (uint32_t cls = classKey; cls != 0 && visited.Insert(cls);) {
        if (cls == baseKey) return true;
        auto it = classes.find(cls);
        cls = it == classes.end() ? 0 : it->second.baseKey;
    }
    return false;
}

HostRecord* AttributeDatabase::FindDerived(uint32_t classKey, uint32_t collectionKey) {
    if (HostRecord* exact = Find(classKey, collectionKey)) return exact;
    // Without an exact match, the derived class with the lowest key wins, not the one nearest to
    // the base.
    for (auto it = byCollection_.lower_bound({collectionKey, 0}); it != byCollection_.end() && it->first.first == collectionKey; ++it)
        if (ClassDerivesFrom(it->first.second, classKey)) return it->second;
    return nullptr;
}

HostRecord* HostRecordView::Record() const {
    AttributeDatabase& db = TheWorld().attributes;
    // The keys are public and may change after a lookup, so they are compared along with the
    // generation. A null result is remembered too, until a record or class is added.
    if (foundGeneration_ != db.Generation() || foundClass_ != classKey || foundCollection_ != collectionKey) {
        found_ = db.FindDerived(classKey, collectionKey);
        foundGeneration_ = db.Generation();
        foundClass_ = classKey;
        foundCollection_ = collectionKey;
    }
    return found_;
}

uint32_t WordBits(void* word) {
    HostWord* value = TheWorld().objects.Get<HostWord>(word);
    return value ? value->bits : 0;
}
void SetWordBits(void* word, uint32_t bits) {
    if (HostWord* value = TheWorld().objects.Get<HostWord>(word)) value->bits = bits;
}
void ReleaseWord(void* word) { ReleaseCopy<HostWord>(TheWorld().objects, word); }

void AdvanceLoads() {
    World& world = TheWorld();
    auto& pending = world.pendingLoads;
    for (auto it = pending.begin(); it != pending.end();) {
        HostCollection* collection = world.objects.Get<HostCollection>(*it);
        if (collection == nullptr) {
            it = pending.erase(it);
            continue;
        }
        // Counts down before testing: with 2 frames left, the first call leaves 1 and the second
        // completes the load. It then counts as loaded only if the record exists at that moment.
        if (--collection->framesLeft <= 0) {
            collection->framesLeft = -1;
            collection->loaded = collection->Record() != nullptr;
            it = pending.erase(it);
        } else {
            ++it;
        }
    }
}

bool AttributeDatabase::OwnsStorage(const void* address, size_t size) const {
    if (address == nullptr || size > sizeof(HostAttribute::Cell)) return false;
    for (const auto& [key, record] : records_)
        for (const auto& [attributeKey, attribute] : record->attributes)
            for (const HostAttribute::Cell& cell : attribute.cells)
                if (static_cast<const void*>(cell.bytes.data()) == address) return attribute.type != AttributeType::Text;
    return false;
}

}  // namespace gchost
