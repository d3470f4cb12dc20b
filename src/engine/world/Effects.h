/*
 * Groups four independent facades that share no state and pass each call straight to one engine
 * slot. Their effect, audio and navigation operations are static and need no facade object.
 * Hardware alone also spells out a constructor that obtains an engine object.
 */
#pragma once
// Static facades over single engine services: visual effects, hardware feedback, audio
// asset commits and the player's GPS navigation.

#include <cstdint>
#include <memory>

#include "engine/world/Facade.h"
#include "types/EffectType.h"
#include "types/Vectors.h"

namespace GameCore {

// The effect crosses as the underlying integer of its enumeration, with no range check on this
// side.
class Effect : public Vornic::ExposedCommonBase {
public:
    GC_CLASS_NAME("GameCore.Effect")
    GC_FACADE_WRAPPERS(Effect, Vornic::ExposedCommonBase)
    GC_FACADE_RELEASE(Effect, GameCore__Effect__43)

    static void TriggerEffect(EffectType effect) { gamecore::Forward<void>(gamecore::engine::GameCore__Effect__TriggerEffect__44, effect); }
};

// The constructor first sets up an owned facade without an object, then adopts the pointer the
// engine returns. The static effects do not use that object, so they can be called without
// creating one.
class Hardware : public Vornic::ExposedCommonBase {
public:
    GC_CLASS_NAME("GameCore.Hardware")
    GC_FACADE_WRAPPERS(Hardware, Vornic::ExposedCommonBase)
    GC_FACADE_RELEASE(Hardware, GameCore__Hardware__70)

    Hardware() : Hardware(Vornic::ExposeTag_NoInitOwned{}) { AdoptPointer(gamecore::engine::GameCore__Hardware__Hardware__71()); }
    static void PulseEffect(int32_t value) { gamecore::Forward<void>(gamecore::engine::GameCore__Hardware__PulseEffect__72, value); }
    /// A blink in a colour (0xAARRGGBB as the module passes it) with two timing values.
    static void BlinkEffect(uint32_t colour, float a, float b) { gamecore::Forward<void>(gamecore::engine::GameCore__Hardware__BlinkEffect__73, colour, a, b); }
};

class Audio : public Vornic::ExposedCommonBase {
public:
    GC_CLASS_NAME("GameCore.Audio")
    GC_FACADE_WRAPPERS(Audio, Vornic::ExposedCommonBase)
    GC_FACADE_RELEASE(Audio, GameCore__Audio__10)

    static void CommitAssets() { gamecore::Forward<void>(gamecore::engine::GameCore__Audio__CommitAssets__11); }
};

// Starting and stopping are separate static calls, and nothing here remembers whether navigation
// is running.
class NavigateTo : public Vornic::ExposedCommonBase {
public:
    GC_CLASS_NAME("GameCore.NavigateTo")
    GC_FACADE_WRAPPERS(NavigateTo, Vornic::ExposedCommonBase)
    GC_FACADE_RELEASE(NavigateTo, GameCore__NavigateTo__254)

    static void NavigatePlayerTo(std::shared_ptr<UMath::Vector3> target, std::shared_ptr<UMath::Vector3> second, float value, bool flag1, bool flag2, bool flag3) {
        // The by-value shared pointers keep both vector facades alive until the engine returns; a
        // null one crosses as a null pointer.
        gamecore::Forward<void>(gamecore::engine::GameCore__NavigateTo__NavigatePlayerTo__255, target, second, value, flag1, flag2, flag3);
    }
    static void StopNavigatePlayerTo() { gamecore::Forward<void>(gamecore::engine::GameCore__NavigateTo__StopNavigatePlayerTo__256); }
};

}  // namespace GameCore
