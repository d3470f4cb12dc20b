/*
 * Gives C++ callers a typed handle on one engine attribute record. The class declares no fields of
 * its own: a method passes the inherited Pointer() and its arguments to one engine function and
 * converts the result. A record made from its two keys has to be loaded before its attributes are
 * read, through Load or LoadSync. Reads then go by attribute key, either to raw storage or to an
 * owned Attribute handle, while SetParent, Add, Remove and Modify act on the engine's record.
 */
#pragma once
// GameCore.InternalCollection: one record of the engine's attribute database, found by a
// class key and a collection key. Values are read through GetAttributePointer (see
// AttributeReader.h); a world instance is a record too and replaces the virtual loading
// operations with its own.

#include <cstdint>
#include <memory>

#include "core/ExposedCommonBase.h"
#include "core/Text.h"
#include "engine/world/Attribute.h"
#include "engine/world/Facade.h"

namespace GameCore {

class InternalCollection : public Vornic::ExposedCommonBase {
public:
    GC_CLASS_NAME("GameCore.InternalCollection")
    GC_FACADE_WRAPPERS(InternalCollection, Vornic::ExposedCommonBase)
    GC_FACADE_RELEASE(InternalCollection, GameCore__InternalCollection__111)

    /// A new engine handle on the record (class key, collection key); owned. Not loaded yet.
    InternalCollection(uint32_t classKey, uint32_t collectionKey) : InternalCollection(Vornic::ExposeTag_NoInitOwned{}) {
        // The tag constructor first makes an empty owning facade, and AdoptPointer then gives it
        // the new engine handle, which the facade's release later returns to the engine.
        AdoptPointer(gamecore::engine::GameCore__InternalCollection__InternalCollection__112(classKey, collectionKey));
    }

    // InternalInstance overrides LoadSync and IsValid but not Load or Unload, so those two run
    // these engine calls for an instance as well.
    virtual void Load() { gamecore::Forward<void>(gamecore::engine::GameCore__InternalCollection__Load__132, Pointer()); }
    virtual void Unload() { gamecore::Forward<void>(gamecore::engine::GameCore__InternalCollection__Unload__133, Pointer()); }
    virtual void LoadSync() { gamecore::Forward<void>(gamecore::engine::GameCore__InternalCollection__LoadSync__113, Pointer()); }
    virtual bool IsValid() { return gamecore::Forward<bool>(gamecore::engine::GameCore__InternalCollection__IsValid__114, Pointer()); }

    /// Address of element `index` of the attribute's storage; null when absent.
    void* GetAttributePointer(uint32_t key, uint32_t index) {
        // The result is a bare address in the engine's storage with no owner attached, so a caller
        // checks it for null and does not free it.
        return gamecore::Forward<void*>(gamecore::engine::GameCore__InternalCollection__GetAttributePointer__130, Pointer(), key, index);
    }
    /// An owned handle on the attribute, made even when the attribute is absent.
    std::shared_ptr<Attribute> Get(uint32_t key) {
        return gamecore::Owned<Attribute>(gamecore::engine::GameCore__InternalCollection__Get__121(Pointer(), key));
    }
    // Keys come back as plain numbers, not as facades; reading another record takes a new
    // InternalCollection built from a class key and a collection key.
    uint32_t GetCollection() { return gamecore::Forward<uint32_t>(gamecore::engine::GameCore__InternalCollection__GetCollection__116, Pointer()); }
    uint32_t GetParent() { return gamecore::Forward<uint32_t>(gamecore::engine::GameCore__InternalCollection__GetParent__118, Pointer()); }
    bool IsDerivedFrom(uint32_t key) { return gamecore::Forward<bool>(gamecore::engine::GameCore__InternalCollection__IsDerivedFrom__131, Pointer(), key); }
    uint32_t GetClass() { return gamecore::Forward<uint32_t>(gamecore::engine::GameCore__InternalCollection__GetClass__117, Pointer()); }
    gamecore::NullableString GetName() { return gamecore::Forward<gamecore::NullableString>(gamecore::engine::GameCore__InternalCollection__GetName__115, Pointer()); }
    // Static, so a text can be hashed without any record at hand.
    static uint32_t Hash(gamecore::NullableString text) { return gamecore::Forward<uint32_t>(gamecore::engine::GameCore__InternalCollection__Hash__134, text); }
    void SetParent(uint32_t parent) { gamecore::Forward<void>(gamecore::engine::GameCore__InternalCollection__SetParent__119, Pointer(), parent); }
    bool IsDynamic() { return gamecore::Forward<bool>(gamecore::engine::GameCore__InternalCollection__IsDynamic__120, Pointer()); }
    // Collection::Has does not use this call but tests the storage address, so the two answers
    // come from different engine functions and are not interchangeable without a check.
    bool Contains(uint32_t key) { return gamecore::Forward<bool>(gamecore::engine::GameCore__InternalCollection__Contains__122, Pointer(), key); }
    uint32_t LocalAttribCount() { return gamecore::Forward<uint32_t>(gamecore::engine::GameCore__InternalCollection__LocalAttribCount__123, Pointer()); }
    bool Add(uint32_t key, uint32_t count) { return gamecore::Forward<bool>(gamecore::engine::GameCore__InternalCollection__Add__124, Pointer(), key, count); }
    bool Remove(uint32_t key) { return gamecore::Forward<bool>(gamecore::engine::GameCore__InternalCollection__Remove__125, Pointer(), key); }
    // The arguments share one type and cross in the order given, so the compiler cannot notice two
    // of them swapped.
    void Modify(uint32_t a, uint32_t b, uint32_t c) { gamecore::Forward<void>(gamecore::engine::GameCore__InternalCollection__Modify__126, Pointer(), a, b, c); }
    void Unmodify() { gamecore::Forward<void>(gamecore::engine::GameCore__InternalCollection__Unmodify__127, Pointer()); }
    uint32_t GenerateUniqueKey(uint32_t seed, gamecore::NullableString name) {
        return gamecore::Forward<uint32_t>(gamecore::engine::GameCore__InternalCollection__GenerateUniqueKey__128, Pointer(), seed, name);
    }
    void Reserve(uint32_t count) { gamecore::Forward<void>(gamecore::engine::GameCore__InternalCollection__Reserve__129, Pointer(), count); }
};

}  // namespace GameCore
