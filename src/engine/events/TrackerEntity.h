/*
 * Gives access to two records whose data lives in engine memory, with no copy kept in fields of
 * the classes here. A marker is built by taking the owning constructor first and then adopting the
 * pointer the engine returns; the icon hash declares no engine constructor, only access to its
 * value.
 */
#pragma once
// Two HUD records: the tracker marker drawn over a tracked car (owned when made by its
// engine constructor) and the minimap icon hash (never owned).

#include <cstdint>

#include "core/ExposedCommonBase.h"
#include "engine/world/Facade.h"

namespace Interop {

class TrackerEntity : public Vornic::ExposedCommonBase {
public:
    GC_CLASS_NAME("Interop.TrackerEntity")
    GC_FACADE_WRAPPERS(TrackerEntity, Vornic::ExposedCommonBase)
    GC_FACADE_RELEASE(TrackerEntity, Interop__TrackerEntity__824)

    /// A new engine marker; owned.
    TrackerEntity() : TrackerEntity(Vornic::ExposeTag_NoInitOwned{}) { AdoptPointer(gamecore::engine::Interop__TrackerEntity__TrackerEntity__825()); }

    // This text and the clip name have setters only, so a caller that needs them later must keep
    // its own copy.
    void SetEntityName(gamecore::NullableString name) {
        gamecore::Forward<void>(gamecore::engine::Interop__TrackerEntity__SetEntityName__826, Pointer(), name);
    }
    void SetClipName(gamecore::NullableString clip) { gamecore::Forward<void>(gamecore::engine::Interop__TrackerEntity__SetClipName__827, Pointer(), clip); }
    // Each field names two engine entries, the higher number first, as 829 then 828 for mId; the
    // macro takes them by position, so keep that order when adding one.
    GC_FACADE_FIELD(int32_t, mId, Interop__TrackerEntity__mId__829, Interop__TrackerEntity__mId__828)
    GC_FACADE_FIELD(float, _x, Interop__TrackerEntity___x__831, Interop__TrackerEntity___x__830)
    GC_FACADE_FIELD(float, _y, Interop__TrackerEntity___y__833, Interop__TrackerEntity___y__832)
    GC_FACADE_FIELD(bool, _visible, Interop__TrackerEntity___visible__835, Interop__TrackerEntity___visible__834)
    GC_FACADE_FIELD(float, distance, Interop__TrackerEntity__distance__837, Interop__TrackerEntity__distance__836)
};

}  // namespace Interop

namespace Oxar::WorldMap {

class MiniMapIconHash : public Vornic::ExposedCommonBase {
public:
    GC_CLASS_NAME("Oxar.WorldMap.MiniMapIconHash")
    GC_FACADE_WRAPPERS(MiniMapIconHash, Vornic::ExposedCommonBase)
    GC_FACADE_RELEASE(MiniMapIconHash, Oxar__WorldMap__MiniMapIconHash__538)

    GC_FACADE_FIELD(uint32_t, Hash, Oxar__WorldMap__MiniMapIconHash__Hash__540, Oxar__WorldMap__MiniMapIconHash__Hash__539)
};

}  // namespace Oxar::WorldMap
