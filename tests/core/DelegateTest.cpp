// An event's raise reaches every handler present when it began, whatever one of them lets
// out: an error of a handler that is not a workflow element goes on to the raiser once the
// others have run (the first error, when several fail). A workflow element's handler is
// tested with the signals (tests/workflow/ActivitiesTest.cpp).

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/Delegate.h"

namespace gamecore {
namespace {

struct RaiseListener : Object {
    RaiseListener(std::vector<std::string>& calls, std::string name, bool fails) : calls(calls), name(std::move(name)), fails(fails) {}
    void On(int value) {
        calls.push_back(name + std::to_string(value));
        if (fails) throw std::runtime_error(name);
    }
    std::vector<std::string>& calls;
    std::string name;
    bool fails;
};

TEST(Handlers, AHandlerThatFailsKeepsNoOtherFromBeingCalledAndTheFirstErrorReachesTheRaiser) {
    std::vector<std::string> calls;
    auto a = std::make_shared<RaiseListener>(calls, "a", false);
    auto b = std::make_shared<RaiseListener>(calls, "b", true);
    auto c = std::make_shared<RaiseListener>(calls, "c", true);
    auto d = std::make_shared<RaiseListener>(calls, "d", false);
    Handlers<int> list;  // owned entries and entries by address alike
    list.Add<&RaiseListener::On>(a);
    list.AddUnowned<&RaiseListener::On>(b.get());
    list.Add<&RaiseListener::On>(c);
    list.AddUnowned<&RaiseListener::On>(d.get());
    try {
        list.Raise(1);
        ADD_FAILURE() << "the raise lets the first error out";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "b");
    }
    EXPECT_EQ(calls, (std::vector<std::string>{"a1", "b1", "c1", "d1"}));

    // The failed raise has ended: a removal takes the entry out at once, and the next raise
    // calls the others again.
    calls.clear();
    EXPECT_TRUE(list.Remove<&RaiseListener::On>(b.get()));
    EXPECT_EQ(list.Count(), 3u);
    EXPECT_THROW(list.Raise(2), std::runtime_error);
    EXPECT_EQ(calls, (std::vector<std::string>{"a2", "c2", "d2"}));
}

}  // namespace
}  // namespace gamecore
