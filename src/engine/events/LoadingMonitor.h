/*
 * Passes each call straight to the engine through static methods, so no instance or engine pointer
 * is needed and no state is kept here. The loading state and its block live in the engine, so
 * callers share them.
 */
#pragma once
// Two static facades: the engine's loading monitor (loading, the loading block and the
// loading screen) and the debug text screen.

#include <cstdint>

#include "core/ExposedCommonBase.h"
#include "engine/world/Facade.h"

namespace GameCore {

class LoadingMonitor : public Vornic::ExposedCommonBase {
public:
    GC_CLASS_NAME("GameCore.LoadingMonitor")
    GC_FACADE_WRAPPERS(LoadingMonitor, Vornic::ExposedCommonBase)
    GC_FACADE_RELEASE(LoadingMonitor, GameCore__LoadingMonitor__245)

    static bool IsLoading() { return gamecore::Forward<bool>(gamecore::engine::GameCore__LoadingMonitor__IsLoading__246); }
    static void HitBlock() { gamecore::Forward<void>(gamecore::engine::GameCore__LoadingMonitor__HitBlock__247); }
    // HitBlock and ResetBlock return nothing, so this query is how a user of the facade learns
    // whether the block is in force.
    static bool IsBlocking() { return gamecore::Forward<bool>(gamecore::engine::GameCore__LoadingMonitor__IsBlocking__248); }
    static void ResetBlock() { gamecore::Forward<void>(gamecore::engine::GameCore__LoadingMonitor__ResetBlock__249); }
    static void EnableLoadingScreen(bool show) { gamecore::Forward<void>(gamecore::engine::GameCore__LoadingMonitor__EnableLoadingScreen__250, show); }
};

class Screen : public Vornic::ExposedCommonBase {
public:
    GC_CLASS_NAME("GameCore.Screen")
    GC_FACADE_WRAPPERS(Screen, Vornic::ExposedCommonBase)
    GC_FACADE_RELEASE(Screen, GameCore__Screen__325)

    static void Print(int32_t x, int32_t y, gamecore::NullableString text) {
        // Position and text go on as given, with no range or null check before Forward.
        gamecore::Forward<void>(gamecore::engine::GameCore__Screen__Print__326, x, y, text);
    }
};

}  // namespace GameCore
