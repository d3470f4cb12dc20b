#pragma once
// A fresh module state per test case, started in process exactly as a host starts it:
// export, runtime services, static initialisation, entry.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/Journal.h"
#include "runtime/Module.h"
#include "runtime/Runtime.h"
#include "surface/ModuleState.h"
#include "surface/Registration.h"
#include "world/World.h"

namespace gamecore::testing {

struct ModuleTest : ::testing::Test {
    std::unique_ptr<gchost::Module> module;

    void SetUp() override {
        gchost::ResetWorld();
        module = gchost::Module::FromExport(&__VornicInitializeAndRegisterDll);
        ASSERT_EQ(module->Start({}), 0);
    }
    void TearDown() override {
        gamecore::DestroyModuleState();
        gchost::ResetWorld();
    }

    /// The signature texts a type lists, in order; one "<not listed>" for a missing type.
    [[nodiscard]] std::vector<std::string> Signatures(const char* typeName) const {
        std::vector<std::string> out;
        const GcTypeRecord* type = module->FindType(typeName);
        if (type == nullptr) return {"<not listed>"};
        for (uint32_t i = 0; i < type->methodCount; ++i) out.emplace_back(type->methods[i].signature);
        return out;
    }

    static gchost::World& World() { return gchost::TheWorld(); }
    static gchost::Console& Console() { return gchost::TheConsole(); }
    static gchost::Journal& Journal() { return gchost::TheJournal(); }
};

}  // namespace gamecore::testing
