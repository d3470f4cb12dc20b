/*
 * Exercises the generated engine function objects against the test host: how they find their
 * target through the module's resolve service, what they count, and which calls they bracket with
 * leave and enter notices. The tests swap the resolver in the module's record and raise the
 * binding generation, since a function already bound would not ask the new resolver. The last test
 * compares the function list with the host's own table.
 */
#include <gtest/gtest.h>

#include "core/EngineBinding.h"
#include "core/Runtime.h"
#include "support/ModuleFixture.h"

namespace gamecore {
namespace {

struct EngineBindingTest : testing::ModuleTest {};

int g_resolutions = 0;
void* CountingResolver(const char* library, const char* function) {
    ++g_resolutions;
    return gchost::Resolve(library, function);
}

TEST_F(EngineBindingTest, BindsOnceCountsEveryCallAndBracketsIt) {
    module->Record().runtimeServices[GC_SERVICE_RESOLVE] = reinterpret_cast<void*>(&CountingResolver);
    ++g_bindingGeneration;  // unbind everything
    g_resolutions = 0;
    const uint64_t calls = CounterValue(Counter::Interop_PlatformInvokeCalls);
    // This is a copy, not a reference, so the counts compared below are those from before the two
    // calls.
    const auto notices = gchost::TheNotices();

    EXPECT_EQ(engine::GameCore__Hash__Hash32__78("abc"), gchost::Hash32("abc"));
    EXPECT_EQ(engine::GameCore__Hash__Hash32__78("abc"), gchost::Hash32("abc"));

    // Two calls but one resolution: the second uses the address the first one found.
    EXPECT_EQ(g_resolutions, 1);
    EXPECT_EQ(CounterValue(Counter::Interop_PlatformInvokeCalls), calls + 2);
    EXPECT_EQ(gchost::TheNotices().leaves, notices.leaves + 2);
    EXPECT_EQ(gchost::TheNotices().enters, notices.enters + 2);
    EXPECT_EQ(gchost::TheNotices().depth, 0);
}

TEST_F(EngineBindingTest, PlainReleasesAreCountedButNotBracketed) {
    const uint64_t calls = CounterValue(Counter::Interop_PlatformInvokeCalls);
    const auto leaves = gchost::TheNotices().leaves;
    // A release adds to the call counter like any other call, but the count of leaves must stay as
    // it was.
    engine::GameCore__Hash__77(nullptr);
    EXPECT_EQ(CounterValue(Counter::Interop_PlatformInvokeCalls), calls + 1);
    EXPECT_EQ(gchost::TheNotices().leaves, leaves);
}

void* RefusingResolver(const char*, const char*) { return nullptr; }

TEST_F(EngineBindingTest, UnresolvableFunctionFailsAndIsTriedAgain) {
    module->Record().runtimeServices[GC_SERVICE_RESOLVE] = reinterpret_cast<void*>(&RefusingResolver);
    ++g_bindingGeneration;
    try {
        engine::GameCore__Ports__Gameplay__76();
        FAIL() << "expected the invalid-operation error";
    } catch (const InvalidOperationError& error) {
        EXPECT_NE(std::string(error.what()).find("_Vornic_expose___GameCore__Ports__Gameplay__76"), std::string::npos);
        EXPECT_NE(std::string(error.what()).find("<internal>"), std::string::npos);
    }
    // The generation is not raised here, so the next call succeeds only because the failed lookup
    // was not kept as a binding.
    module->Record().runtimeServices[GC_SERVICE_RESOLVE] = reinterpret_cast<void*>(&gchost::Resolve);
    EXPECT_EQ(engine::GameCore__Ports__Gameplay__76(), World().gameplayPort);
}

TEST_F(EngineBindingTest, EveryListedFunctionIsAnsweredByTheHost) {
    size_t count = 0;
// Each entry of the included list expands to one lookup by the name the function object itself
// carries, and adds one to the count.
#define GC_ENGINE_FUNCTION(number, cls, member, ret, params)                                          \
    EXPECT_NE(gchost::Resolve(GC_LIBRARY_ENGINE, engine::cls##__##member##__##number.Name()), nullptr) \
        << engine::cls##__##member##__##number.Name();                                                \
    ++count;
#define GC_ENGINE_RELEASE(number, cls)                                                    \
    EXPECT_NE(gchost::Resolve(GC_LIBRARY_ENGINE, engine::cls##__##number.Name()), nullptr) \
        << engine::cls##__##number.Name();                                                \
    ++count;
#include "gamecore/engine_functions.def"
    // Equal sizes catch the opposite gap, a function the host offers that the list does not name.
    EXPECT_EQ(count, gchost::EngineFunctions().size());
}

}  // namespace
}  // namespace gamecore
