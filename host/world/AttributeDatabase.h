#pragma once
// The attribute database: records (collections) found by class key and collection key,
// each with a parent record and typed attributes. Attribute storage keeps its address for
// the life of the world: plain values live in cells the module may read directly, record
// values (vectors, keys, string keys, slots, flag words) are host objects the engine
// functions recognise by address. Classes derive from one another; records inherit the
// attributes of their parents. Every walk over parents or bases keeps a visited set.

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "world/Objects.h"

namespace gchost {

/// The class of the records the module reads by key (its gameplay records).
inline constexpr uint32_t kGameplayClass = 0x5cea9d46;

/// The value kinds an attribute can hold.
enum class AttributeType {
    Byte, Bool, Int16, UInt16, Int32, UInt32, Float,  // plain values, copied out by the module
    Text,                                             // cell holds the address of NUL-terminated text
    Vector,                                           // HostVector3
    CollectionKey,                                    // HostCollectionKey
    StringKey,                                        // HostStringKey
    BlackBoardSlot,                                   // HostBlackBoardSlot
    BehaviorSlot,                                     // HostBehaviorSlot
    Word,                                             // HostWord: flag words, localisation hashes, barrier numbers
};

/// Parses a type name of the scenario format ("float", "key", ...); false when unknown.
bool ParseAttributeType(const std::string& name, AttributeType& type);
const char* AttributeTypeName(AttributeType type);
bool IsPlain(AttributeType type);
/// Bytes of one element as the engine reports it.
uint32_t ElementSize(AttributeType type);

// ---- record values: host objects addressed in place ----

struct HostCollectionKey final : HostObject {
    GCHOST_OBJECT_KIND("GCollectionKey")
    uint32_t key = 0;
    explicit HostCollectionKey(uint32_t k = 0) : key(k) {}
};

struct HostStringKey final : HostObject {
    GCHOST_OBJECT_KIND("StringKey")
    uint32_t key = 0;
    std::string text;
    HostStringKey() = default;
    HostStringKey(uint32_t k, std::string t) : key(k), text(std::move(t)) {}
};

/// A 32-bit word record: a flag word, a localisation hash, a barrier number.
struct HostWord final : HostObject {
    GCHOST_OBJECT_KIND("Word")
    uint32_t bits = 0;
    explicit HostWord(uint32_t b = 0) : bits(b) {}
};

struct HostBlackBoardSlot final : HostObject {
    GCHOST_OBJECT_KIND("BlackBoardSlot")
    int32_t channel = 0;
    uint32_t boardKey = 0;
    std::string boardName;
    uint32_t flags = 0;
};

struct HostBehaviorSlot final : HostObject {
    GCHOST_OBJECT_KIND("BehaviorSlot")
    uint32_t channelKey = 0, typeKey = 0, flags = 0;
    std::string channelName, typeName;
};

/// One attribute: an array of elements of one type.
struct HostAttribute {
    struct alignas(8) Cell {
        std::array<uint8_t, 8> bytes{};
    };
    uint32_t key = 0;
    AttributeType type = AttributeType::UInt32;
    bool removed = false;             // removed attributes keep their storage (stable addresses)
    std::deque<Cell> cells;           // plain values and text addresses
    std::deque<std::string> texts;    // the texts the cells point at
    std::vector<HostObject*> values;  // record values (owned by the world's object store)

    [[nodiscard]] uint32_t Length() const;
    /// The element's address, or null past the end.
    [[nodiscard]] void* Element(uint32_t index);
    /// Appends one zero element (a plain value, an empty text, a fresh record value).
    void Grow(Objects& objects);
};

struct HostRecord {
    uint32_t classKey = 0;
    uint32_t collectionKey = 0;
    uint32_t parentKey = 0;
    std::string name;
    bool dynamic = false;
    int modifications = 0;
    std::map<uint32_t, HostAttribute> attributes;  // map nodes never move

    /// The local attribute, or null (removed ones included as absent). Inline, as Lookup's
    /// first step: the engine's attribute answers take it on every call.
    HostAttribute* Local(uint32_t key) {
        auto it = attributes.find(key);
        return it == attributes.end() || it->second.removed ? nullptr : &it->second;
    }
};

struct HostClass {
    uint32_t key = 0;
    std::string name;
    uint32_t baseKey = 0;  // 0: no base class
};

class AttributeDatabase {
public:
    AttributeDatabase();

    /// Frames a requested Load takes before the record is valid (0: valid when Load returns).
    int loadDelayFrames = 0;

    std::map<uint32_t, HostClass> classes;

    /// Declares a class; its key is the given one, or the Hash32 of the name when 0.
    HostClass& DeclareClass(const std::string& name, uint32_t key, uint32_t baseKey);
    /// The class key a name stands for: a declared class's key, else Hash32(name).
    [[nodiscard]] uint32_t ClassKey(const std::string& name) const;

    HostRecord& AddRecord(uint32_t classKey, uint32_t collectionKey);
    [[nodiscard]] HostRecord* Find(uint32_t classKey, uint32_t collectionKey);
    /// The record of the class or, failing that, of a class derived from it.
    [[nodiscard]] HostRecord* FindDerived(uint32_t classKey, uint32_t collectionKey);
    /// True when the class is the base or derives from it (a cycle of bases ends the walk).
    [[nodiscard]] bool ClassDerivesFrom(uint32_t classKey, uint32_t baseKey) const;
    /// The first record with the collection key in any class (class order), or null.
    [[nodiscard]] HostRecord* FindAnyClass(uint32_t collectionKey);
    [[nodiscard]] size_t RecordCount() const { return records_.size(); }
    /// Changes whenever a record or a class is added: what was found before may be found
    /// differently now. Never 0, and never the same in two databases.
    [[nodiscard]] uint64_t Generation() const { return generation_; }

    /// The attribute on the record or, failing that, on its nearest parent that has it.
    /// `inherited` tells which. A cycle of parents ends the walk.
    /// The record's own attribute is found inline, so that the engine's attribute answers
    /// do not turn on how the link-time optimiser lays out the host.
    HostAttribute* Lookup(HostRecord& record, uint32_t key, bool* inherited = nullptr) {
        if (HostAttribute* attribute = record.Local(key)) {  // most attributes are the record's own
            if (inherited) *inherited = false;
            return attribute;
        }
        return Inherited(record, key, inherited);
    }
    /// The record that holds the attribute Lookup finds: the record itself or that parent;
    /// null when none has it.
    HostRecord* Holder(HostRecord& record, uint32_t key);
    /// True when the key is the record's class or one of its bases, or the record's own
    /// collection key or one of its parents'.
    bool IsDerivedFrom(HostRecord& record, uint32_t key);

    /// Adds a local attribute with `length` zero elements.
    HostAttribute& AddAttribute(HostRecord& record, uint32_t key, AttributeType type, uint32_t length);
    /// True when the address is the storage of a plain element (a number, a flag or a hash)
    /// of some record's attribute, so that `size` bytes may be read or written there.
    [[nodiscard]] bool OwnsStorage(const void* address, size_t size) const;

private:
    /// Lookup's walk of the parents, for an attribute the record does not hold itself.
    HostAttribute* Inherited(HostRecord& record, uint32_t key, bool* inherited);

    std::map<std::pair<uint32_t, uint32_t>, std::unique_ptr<HostRecord>> records_;  // by (class, collection)
    // The same records by (collection, class): the lookups that know only the collection key
    // find its records in class order without walking the whole database.
    std::map<std::pair<uint32_t, uint32_t>, HostRecord*> byCollection_;
    uint64_t generation_ = NextGeneration();
    static uint64_t NextGeneration();
};

/// A view on one record as the collection functions see it: a handle the module made, or
/// a world instance.
struct HostRecordView : HostObject {
    static constexpr uint16_t kFamily = kRecordViewFamily;
    HostRecordView() { families_ |= kFamily; }
    uint32_t classKey = 0;
    uint32_t collectionKey = 0;
    bool loaded = false;
    /// The record in the database, or null when there is none.
    [[nodiscard]] HostRecord* Record() const;

private:
    // The record found last, while the database and the keys are as they were then.
    mutable HostRecord* found_ = nullptr;
    mutable uint64_t foundGeneration_ = 0;
    mutable uint32_t foundClass_ = 0, foundCollection_ = 0;
};

/// An engine handle on a record, made by the collection constructor; loads on request.
struct HostCollection final : HostRecordView {
    GCHOST_OBJECT_KIND("InternalCollection")
    int framesLeft = -1;  // a pending asynchronous load, in frames
    HostCollection(uint32_t classKey_, uint32_t collectionKey_) {
        classKey = classKey_;
        collectionKey = collectionKey_;
    }
};

/// The attribute handle that Get returns; made even for an absent attribute.
struct HostAttributeHandle final : HostObject {
    GCHOST_OBJECT_KIND("Attribute")
    uint32_t classKey = 0, collectionKey = 0, key = 0;
    int releases = 0;  // the handle's own Release operation
};

/// Releases a copy the engine handed out; storage and objects the engine keeps (made
/// permanent) are never released, and anything else that is not a live T is refused.
template <typename T>
void ReleaseCopy(Objects& objects, void* pointer) {
    objects.ReleaseUnlessPermanent<T>(pointer);
}

// Flag words, shared by the facades of behaviour, object, blackboard and
// point-of-interest flags: null or unknown words read 0 and ignore writes.
uint32_t WordBits(void* word);
void SetWordBits(void* word, uint32_t value);
/// Releases a copied word; words in attribute storage are never released.
void ReleaseWord(void* word);

/// Completes pending asynchronous loads whose frames have run out; call once a frame.
void AdvanceLoads();

}  // namespace gchost
