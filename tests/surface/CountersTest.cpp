// The performance counters the module keeps: engine calls, including those whose name the
// host cannot resolve, and entries into the module's protected regions.

#include <gtest/gtest.h>

#include "core/EngineBinding.h"
#include "core/Runtime.h"
#include "engine/events/InternalEventRepository.h"
#include "engine/events/InternalManager.h"
#include "support/ModuleFixture.h"
#include "gameplay/Engine.h"
#include "world/Gameplay.h"

namespace gamecore {
namespace {

struct CountersTest : testing::ModuleTest {};

void* RefusingResolver(const char*, const char*) { return nullptr; }

TEST_F(CountersTest, AnEngineCallWhoseBindingFailsIsStillCounted) {
    module->Record().runtimeServices[GC_SERVICE_RESOLVE] = reinterpret_cast<void*>(&RefusingResolver);
    ++g_bindingGeneration;
    const uint64_t calls = CounterValue(Counter::Interop_PlatformInvokeCalls);
    EXPECT_THROW(engine::GameCore__Ports__Gameplay__76(), InvalidOperationError);
    EXPECT_THROW(engine::GameCore__Hash__77(nullptr), InvalidOperationError);  // a plain release too
    EXPECT_EQ(CounterValue(Counter::Interop_PlatformInvokeCalls), calls + 2);
}

TEST_F(CountersTest, EachSurfaceEntryAndEachFrameStepEntersOneProtectedRegion) {
    auto entered = [] { return CounterValue(Counter::Exceptions_ExceptionContextsEntered); };
    auto toString = module->Entry<const char* (*)(void*)>("System.Object", "ToString()");
    void* handle = State().handles.Add(std::make_shared<Object>());
    uint64_t before = entered();
    EXPECT_STREQ(toString(handle), "System.Object");
    EXPECT_EQ(entered(), before + 1);
    EXPECT_EQ(toString(nullptr), nullptr);  // a failing call enters its guard just the same
    EXPECT_EQ(entered(), before + 2);

    auto repository = GameCore::InternalEventRepository::FromPointer(World().objects.MakePermanent<gchost::HostEventRepository>());
    auto engine = GameCore::Engine::Create(repository,
                                           GameCore::InternalManager::FromPointer(World().objects.MakePermanent<gchost::HostInternalManager>()));
    before = entered();
    engine->Update(0.1f);  // no workflow runs yet: only the seven steps' guards
    EXPECT_EQ(entered(), before + 7);
}

}  // namespace
}  // namespace gamecore
