// The end of a host process: a host that exits while it still holds handles on objects
// that own engine objects must end cleanly, with no engine call and no console output from
// the module's static tear-down (the host's own statics may be gone by then).

#include <gtest/gtest.h>

#include <string>

#include "e2e/Process.h"

namespace gamecore::e2e {
namespace {

TEST(Teardown, AHostExitingWhileHoldingHandlesEndsCleanly) {
    ProcessResult run = Process({GAMECORE_EXIT_HOLDING_HANDLE_PATH, GAMECORE_MODULE_PATH}).Wait();
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "holding\n");
    EXPECT_EQ(run.err, "");
}

// docs/abi.md lets a host unload the module: twenty sprints, each in a freshly loaded
// module that is unloaded afterwards, must leave the process's heap as they found it.
// Contexts and bookmarks are reused only in this build (not under the sanitizers), so the
// count is taken here, with the C library's figure of live heap bytes.
TEST(Teardown, UnloadingTheModuleLeavesNothingBehind) {
    ProcessResult run = Process({GAMECORE_RELOAD_MODULE_PATH, GAMECORE_MODULE_PATH,
                                 GAMECORE_SOURCE_DIR "/scenarios/sprint.json", "300", "20"})
                            .Wait();
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    const size_t growth = run.out.find("growth over cycles 4 to 20: ");
    ASSERT_NE(growth, std::string::npos) << run.out;
    // The program's own list of readings must not be what it measures: grown by doubling,
    // from room for 4 readings at cycle 3 to room for 32 at cycle 20, it alone would add 224
    // bytes. A cycle that left 16 bytes behind would add 272.
    EXPECT_LT(std::stoll(run.out.substr(growth + 28)), 240) << run.out;
}

}  // namespace
}  // namespace gamecore::e2e
