#pragma once
// GCollectionKey: the engine's key value by which one record names another.

#include <cstdint>

#include "core/ExposedCommonBase.h"
#include "engine/world/Facade.h"

class GCollectionKey : public Vornic::ExposedCommonBase {
public:
    GC_CLASS_NAME("GCollectionKey")
    GC_FACADE_WRAPPERS(GCollectionKey, Vornic::ExposedCommonBase)
    GC_FACADE_RELEASE(GCollectionKey, GCollectionKey__838)

    /// A new engine key value naming the collection; owned.
    explicit GCollectionKey(uint32_t collectionKey) : GCollectionKey(Vornic::ExposeTag_NoInitOwned{}) {
        AdoptPointer(gamecore::engine::GCollectionKey__GCollectionKey__839(collectionKey));
    }

    uint32_t GetCollectionKey() { return gamecore::Forward<uint32_t>(gamecore::engine::GCollectionKey__GetCollectionKey__840, Pointer()); }
};
