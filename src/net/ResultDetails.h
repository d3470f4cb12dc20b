/*
 * Wraps the engine records that describe an entrant's vehicle and power-ups in the final results.
 * VehicleInfo is the one that contains others: three PerformanceInfo records and one
 * VehicleDurability, each filled on its own and then set on the vehicle. Because a record-valued
 * read gives a copy, changing what was read doesn't change the vehicle until the copy is set
 * again. Each class creates and releases its engine object through its own pair of functions.
 */
#pragma once
// The details of one final results line that the engine keeps in records of their own:
// the vehicle, its performance figures and durability, and the power-ups used. A
// record-valued read gives a new engine copy that the reader owns.

#include <cstdint>
#include <memory>

#include "net/Record.h"

namespace Interop {

// The icon goes through GC_NET_TEXT, so it can't be null; an empty text is accepted where there is
// no icon to name. Key and Count are set separately from it, and nothing here checks that they
// agree.
class PowerupUsage : public Vornic::ExposedCommonBase {
public:
    GC_CLASS_NAME("Interop.PowerupUsage")
    GC_FACADE_WRAPPERS(PowerupUsage, Vornic::ExposedCommonBase)
    PowerupUsage() : PowerupUsage(Vornic::ExposeTag_NoInitOwned{}) {
        AdoptPointer(gamecore::engine::Interop__PowerupUsage__PowerupUsage__680());
    }
    GC_FACADE_RELEASE(PowerupUsage, Interop__PowerupUsage___PowerupUsage__681)

    GC_NET_TEXT(SetIcon, Interop__PowerupUsage__SetIcon__682)
    GC_FACADE_FIELD(int32_t, Key, Interop__PowerupUsage__Key__684, Interop__PowerupUsage__Key__683)
    GC_FACADE_FIELD(int32_t, Count, Interop__PowerupUsage__Count__686, Interop__PowerupUsage__Count__685)
};

// One type serves handling, acceleration and top speed, so the record itself doesn't say which
// figure it holds; that depends on the VehicleInfo field it is set on. Percentage and Rating are
// independent, and neither is worked out from the other here.
class PerformanceInfo : public Vornic::ExposedCommonBase {
public:
    GC_CLASS_NAME("Interop.PerformanceInfo")
    GC_FACADE_WRAPPERS(PerformanceInfo, Vornic::ExposedCommonBase)
    PerformanceInfo() : PerformanceInfo(Vornic::ExposeTag_NoInitOwned{}) {
        AdoptPointer(gamecore::engine::Interop__PerformanceInfo__PerformanceInfo__687());
    }
    GC_FACADE_RELEASE(PerformanceInfo, Interop__PerformanceInfo___PerformanceInfo__688)

    GC_FACADE_FIELD(float, Percentage, Interop__PerformanceInfo__Percentage__690, Interop__PerformanceInfo__Percentage__689)
    GC_FACADE_FIELD(int32_t, Rating, Interop__PerformanceInfo__Rating__692, Interop__PerformanceInfo__Rating__691)
};

// The state isn't derived from the durability value, so the caller has to keep the number, the
// state and the message in step. The member names are spelled as in the engine functions they
// forward to.
class VehicleDurability : public Vornic::ExposedCommonBase {
public:
    GC_CLASS_NAME("Interop.VehicleDurability")
    GC_FACADE_WRAPPERS(VehicleDurability, Vornic::ExposedCommonBase)
    VehicleDurability() : VehicleDurability(Vornic::ExposeTag_NoInitOwned{}) {
        AdoptPointer(gamecore::engine::Interop__VehicleDurability__VehicleDurability__693());
    }
    GC_FACADE_RELEASE(VehicleDurability, Interop__VehicleDurability___VehicleDurability__694)

    GC_NET_TEXT(SetinfoMsg, Interop__VehicleDurability__SetinfoMsg__695)
    GC_FACADE_FIELD(float, durability, Interop__VehicleDurability__durability__697, Interop__VehicleDurability__durability__696)
    GC_FACADE_FIELD(int32_t, state, Interop__VehicleDurability__state__699, Interop__VehicleDurability__state__698)
};

// Fill a nested record before setting it here, or set it again after a change. For example, to
// alter only the Rating of Handling, read Handling, set Rating on the copy and set Handling from
// that copy. Model and manufacturer must not be null.
class VehicleInfo : public Vornic::ExposedCommonBase {
public:
    GC_CLASS_NAME("Interop.VehicleInfo")
    GC_FACADE_WRAPPERS(VehicleInfo, Vornic::ExposedCommonBase)
    VehicleInfo() : VehicleInfo(Vornic::ExposeTag_NoInitOwned{}) { AdoptPointer(gamecore::engine::Interop__VehicleInfo__VehicleInfo__700()); }
    // Releases the vehicle's own engine object only. Copies read from its record fields belong to
    // whoever read them and are released separately.
    GC_FACADE_RELEASE(VehicleInfo, Interop__VehicleInfo___VehicleInfo__701)

    GC_NET_TEXT(SetModel, Interop__VehicleInfo__SetModel__702)
    GC_NET_TEXT(SetManufacturer, Interop__VehicleInfo__SetManufacturer__703)
    GC_FACADE_FIELD(int32_t, VehicleId, Interop__VehicleInfo__VehicleId__705, Interop__VehicleInfo__VehicleId__704)
    GC_FACADE_RECORD_FIELD(PerformanceInfo, Handling, Interop__VehicleInfo__Handling__707, Interop__VehicleInfo__Handling__706)
    GC_FACADE_RECORD_FIELD(PerformanceInfo, Acceleration, Interop__VehicleInfo__Acceleration__709, Interop__VehicleInfo__Acceleration__708)
    GC_FACADE_RECORD_FIELD(PerformanceInfo, TopSpeed, Interop__VehicleInfo__TopSpeed__711, Interop__VehicleInfo__TopSpeed__710)
    GC_FACADE_FIELD(float, Heat, Interop__VehicleInfo__Heat__713, Interop__VehicleInfo__Heat__712)
    GC_FACADE_RECORD_FIELD(VehicleDurability, Durability, Interop__VehicleInfo__Durability__715, Interop__VehicleInfo__Durability__714)
};

}  // namespace Interop
