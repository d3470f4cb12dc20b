#pragma once
// GameCore.XmlString: the engine's text object holding one XML document, which the host
// hands to the module's document callbacks; and GameCore.BrillGC, static operations on
// session state the host keeps (nothing in the module calls them).

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/ExposedCommonBase.h"
#include "engine/world/Facade.h"

namespace GameCore {

class XmlString : public Vornic::ExposedCommonBase {
public:
    GC_CLASS_NAME("GameCore.XmlString")
    GC_FACADE_WRAPPERS(XmlString, Vornic::ExposedCommonBase)
    GC_FACADE_RELEASE(XmlString, GameCore__XmlString__440)

    /// A new engine text object holding a copy of the text; owned.
    /// A null text is the null-reference error, raised before any engine call.
    explicit XmlString(gamecore::NullableString text) : XmlString(Vornic::ExposeTag_InitOwned{}, Make(text)) {}

    gamecore::NullableString GetString() {
        return gamecore::Forward<gamecore::NullableString>(gamecore::engine::GameCore__XmlString__GetString__442, Pointer());
    }
    /// Whether the text has at most `limit` characters, measured where the engine keeps it,
    /// without a copy and without reading past the limit; no text counts as empty.
    bool LengthWithin(size_t limit) {
        const char* chars = gamecore::Forward<const char*>(gamecore::engine::GameCore__XmlString__GetString__442, Pointer());
        return chars == nullptr || ::strnlen(chars, limit + 1) <= limit;
    }

private:
    static void* Make(const gamecore::NullableString& text) {
        return gamecore::engine::GameCore__XmlString__XmlString__441(gamecore::ToEngineText(text, "GameCore.XmlString text"));
    }
};

class BrillGC : public Vornic::ExposedCommonBase {
public:
    GC_CLASS_NAME("GameCore.BrillGC")
    GC_FACADE_WRAPPERS(BrillGC, Vornic::ExposedCommonBase)
    GC_FACADE_RELEASE(BrillGC, GameCore__BrillGC__443)

    static void SetNextRaceForceOpponentLevel(int32_t level) {
        gamecore::Forward<void>(gamecore::engine::GameCore__BrillGC__SetNextRaceForceOpponentLevel__444, level);
    }
    static int32_t GetNextRaceForceOpponentLevel() { return gamecore::Forward<int32_t>(gamecore::engine::GameCore__BrillGC__GetNextRaceForceOpponentLevel__445); }
    static void SetIsPostRace(bool value) { gamecore::Forward<void>(gamecore::engine::GameCore__BrillGC__SetIsPostRace__446, value); }
    static bool GetIsPostRace() { return gamecore::Forward<bool>(gamecore::engine::GameCore__BrillGC__GetIsPostRace__447); }
    static void LogTimedStatePush(gamecore::NullableString state) { gamecore::Forward<void>(gamecore::engine::GameCore__BrillGC__LogTimedStatePush__448, state); }
    static void LogTimedStatePop(gamecore::NullableString state) { gamecore::Forward<void>(gamecore::engine::GameCore__BrillGC__LogTimedStatePop__449, state); }
    static void LogEventEntered(int32_t event, bool flag) { gamecore::Forward<void>(gamecore::engine::GameCore__BrillGC__LogEventEntered__450, event, flag); }
    static gamecore::NullableString GetCurrentEventName() {
        return gamecore::Forward<gamecore::NullableString>(gamecore::engine::GameCore__BrillGC__GetCurrentEventName__451);
    }
};

}  // namespace GameCore
