/*
 * Starts sequences and gives the camera back through static calls that go straight to the engine,
 * so no NIS object has to exist and nothing is kept here between calls.
 */
#pragma once
// GameCore.NIS: in-game sequences; for the host, no module caller.

#include <memory>

#include "core/Text.h"
#include "engine/world/Facade.h"

namespace GameCore {

class NIS : public Vornic::ExposedCommonBase {
public:
    GC_CLASS_NAME("GameCore.NIS")
    GC_FACADE_WRAPPERS(NIS, Vornic::ExposedCommonBase)
    GC_FACADE_RELEASE(NIS, GameCore__NIS__264)

    static void Play(gamecore::NullableString a, gamecore::NullableString b) { gamecore::Forward<void>(gamecore::engine::GameCore__NIS__Play__265, a, b); }
    // Binds a different engine entry from the two-text overload; the two extra objects follow the
    // texts in the order c, d.
    static void Play(gamecore::NullableString a, gamecore::NullableString b, std::shared_ptr<Vornic::ExposedCommonBase> c,
                     std::shared_ptr<Vornic::ExposedCommonBase> d) {
        gamecore::Forward<void>(gamecore::engine::GameCore__NIS__Play__266, a, b, c, d);
    }
    static void ResumeCamera() { gamecore::Forward<void>(gamecore::engine::GameCore__NIS__ResumeCamera__267); }
};

}  // namespace GameCore
