/*
 * Passes the description of one event straight to an engine object. Construction runs the tagged
 * constructor first and then adopts the object the engine makes, so Pointer() is in place before a
 * caller can use a setter. Each flag and number is tied to a pair of engine functions, while the
 * texts go one way only, through GC_NET_TEXT.
 */
#pragma once
// Interop.EventInfo: the engine's description of one event (play-mode flags, limits, laps,
// length and seven texts). Only the host uses it; the module keeps no copy of any value.

#include <cstdint>

#include "core/Text.h"
#include "net/ISerializable.h"
#include "net/Record.h"


namespace Interop {

// A null text raises its error before the engine call, but values set earlier have already
// arrived, so a caller with nothing to show passes an empty text. The time limit is a text, unlike
// Laps and Length, so the caller formats it first. Nothing here links GameModeId to the mode's
// name and icon; the three are set separately.
class EventInfo : public ISerializable {
public:
    GC_CLASS_NAME("Interop.EventInfo")
    GC_FACADE_WRAPPERS(EventInfo, ISerializable)
    /// A new engine description; owned.
    EventInfo() : EventInfo(Vornic::ExposeTag_NoInitOwned{}) { AdoptPointer(gamecore::engine::Interop__EventInfo__EventInfo__555()); }
    // Pairs with the engine constructor function above: an object made as an EventInfo goes back
    // through EventInfo's own function.
    GC_FACADE_RELEASE(EventInfo, Interop__EventInfo___EventInfo__556)

    GC_FACADE_FIELD(bool, SinglePlayer, Interop__EventInfo__SinglePlayer__575, Interop__EventInfo__SinglePlayer__574)
    GC_FACADE_FIELD(bool, MultiPlayer, Interop__EventInfo__MultiPlayer__577, Interop__EventInfo__MultiPlayer__576)
    GC_FACADE_FIELD(bool, PrivateMultiPlayer, Interop__EventInfo__PrivateMultiPlayer__579, Interop__EventInfo__PrivateMultiPlayer__578)
    GC_FACADE_FIELD(int32_t, MinTier, Interop__EventInfo__MinTier__581, Interop__EventInfo__MinTier__580)
    GC_FACADE_FIELD(int32_t, MaxTier, Interop__EventInfo__MaxTier__583, Interop__EventInfo__MaxTier__582)
    GC_FACADE_FIELD(int32_t, MinLevel, Interop__EventInfo__MinLevel__585, Interop__EventInfo__MinLevel__584)
    GC_FACADE_FIELD(int32_t, MinHeatLevel, Interop__EventInfo__MinHeatLevel__587, Interop__EventInfo__MinHeatLevel__586)
    GC_FACADE_FIELD(int32_t, BustLimit, Interop__EventInfo__BustLimit__589, Interop__EventInfo__BustLimit__588)

    GC_NET_TEXT(SetEventId, Interop__EventInfo__SetEventId__557)
    GC_NET_TEXT(SetCourseName, Interop__EventInfo__SetCourseName__558)
    GC_NET_TEXT(SetGameModeName, Interop__EventInfo__SetGameModeName__559)
    GC_NET_TEXT(SetCourseMap, Interop__EventInfo__SetCourseMap__560)
    GC_NET_TEXT(SetCondition, Interop__EventInfo__SetCondition__561)
    GC_NET_TEXT(SetGameModeIcon, Interop__EventInfo__SetGameModeIcon__562)
    GC_NET_TEXT(SetTimeLimit, Interop__EventInfo__SetTimeLimit__563)

    GC_FACADE_FIELD(int32_t, GameModeId, Interop__EventInfo__GameModeId__565, Interop__EventInfo__GameModeId__564)
    GC_FACADE_FIELD(int32_t, Laps, Interop__EventInfo__Laps__567, Interop__EventInfo__Laps__566)
    GC_FACADE_FIELD(int32_t, Length, Interop__EventInfo__Length__569, Interop__EventInfo__Length__568)
    GC_FACADE_FIELD(int32_t, ZoneHeat, Interop__EventInfo__ZoneHeat__571, Interop__EventInfo__ZoneHeat__570)
    GC_FACADE_FIELD(int32_t, MaxPlayers, Interop__EventInfo__MaxPlayers__573, Interop__EventInfo__MaxPlayers__572)
};

}  // namespace Interop
