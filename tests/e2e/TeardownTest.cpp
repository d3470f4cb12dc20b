// The end of a host process: a host that exits while it still holds handles on objects
// that own engine objects must end cleanly, with no engine call and no console output from
// the module's static tear-down (the host's own statics may be gone by then).

#include <gtest/gtest.h>

#include "e2e/Process.h"

namespace gamecore::e2e {
namespace {

TEST(Teardown, AHostExitingWhileHoldingHandlesEndsCleanly) {
    ProcessResult run = Process({GAMECORE_EXIT_HOLDING_HANDLE_PATH, GAMECORE_MODULE_PATH}).Wait();
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "holding\n");
    EXPECT_EQ(run.err, "");
}

}  // namespace
}  // namespace gamecore::e2e
