#include <gtest/gtest.h>

#include "runtime/Module.h"
#include "runtime/Runtime.h"
#include "world/World.h"

namespace gchost {
namespace {

// The real shared module, loaded with dlopen as an engine loads it.
TEST(ModuleLoad, SharedModuleStartsThroughItsRecords) {
    ResetWorld();
    auto module = Module::Load(GAMECORE_MODULE_PATH);
    EXPECT_EQ(module->Tag(), GC_REGISTRATION_TAG);
    EXPECT_EQ(module->Record().format, GC_MODULE_FORMAT);
    EXPECT_NE(module->FindType("System.Object"), nullptr);
    EXPECT_NE(module->FindMethod("System.Object", "Release(System.Object)"), nullptr);
    EXPECT_EQ(module->Start({}), 0);
    EXPECT_EQ(TheConsole().lines, std::vector<std::string>{"Scripting Initialized!"});
    ResetWorld();
}

}  // namespace
}  // namespace gchost
