// The ledger of what an event took: given back newest first, each entry once, also when an
// undo reaches back into the ledger (as a host may end the event again from inside the
// engine call an undo makes), and a failed undo keeps none of the others from running; once
// it has begun to give back, it keeps nothing more. A give-back is a list of engine calls,
// each made once however often it runs. A give-back that failed is tried again at each
// frame's end until it goes through, once, unless the engine thing it gives back is taken
// again first.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/CoreState.h"
#include "core/Ledger.h"
#include "support/ModuleFixture.h"

namespace gamecore {
namespace {

struct Undone : Undo {
    std::vector<std::string>& log;
    std::string name;
    std::function<void()> inside;  // what happens inside the undo's "engine call"
    Undone(std::vector<std::string>& log, std::string name, std::function<void()> inside = nullptr)
        : log(log), name(std::move(name)), inside(std::move(inside)) {}
    void Calls() override {
        log.push_back(name);
        if (inside) inside();
    }
};

int kPlayer = 0, kRival = 0;  // two entrants, told apart by address

TEST(Ledger, GivesBackNewestFirstEachOnceAlsoFromInsideAnUndo) {
    std::vector<std::string> log, failed;
    Ledger ledger;
    auto giveBackAll = [&] {
        ledger.GiveBackAll([&] { log.push_back("announced"); },
                           [&](const Undo& undo, const std::exception& error) { failed.push_back(static_cast<const Undone&>(undo).name + ": " + error.what()); });
    };
    ledger.Record({Taken::Driver, &kPlayer}, std::make_shared<Undone>(log, "driver"));
    ledger.Record({Taken::Pin, &kPlayer}, std::make_shared<Undone>(log, "pin"));
    ledger.Record({Taken::Pin, &kPlayer}, std::make_shared<Undone>(log, "pin again"));  // already held: the first undo stays
    ledger.Record({Taken::Pin, &kRival}, std::make_shared<Undone>(log, "rival's pin"));
    ledger.Record({Taken::Hud, &kPlayer}, std::make_shared<Undone>(log, "hud", [&] { throw std::runtime_error("refused"); }));
    ledger.Record({Taken::Camera}, std::make_shared<Undone>(log, "camera", giveBackAll));  // the event ends again inside
    EXPECT_TRUE(ledger.Settle({Taken::Pin, &kRival}));
    EXPECT_FALSE(ledger.Settle({Taken::Pin, &kRival})) << "settled once";
    giveBackAll();
    EXPECT_EQ(log, (std::vector<std::string>{"announced", "camera", "announced", "hud", "pin", "driver"}));
    EXPECT_EQ(failed, std::vector<std::string>{"hud: refused"});
    EXPECT_TRUE(ledger.Empty());
    log.clear();
    giveBackAll();
    EXPECT_EQ(log, std::vector<std::string>{}) << "nothing twice, and no line for nothing";
}

TEST(Ledger, KeepsNothingOnceItHasBegunToGiveBack) {
    std::vector<std::string> log;
    Ledger ledger;
    auto giveBackAll = [&] { ledger.GiveBackAll([&] { log.push_back("announced"); }, [](const Undo&, const std::exception&) {}); };
    // A change recorded from inside an undo's engine call, and one recorded once the ledger
    // has given back: each is given back at once, and nothing is kept.
    ledger.Record({Taken::Pin, &kPlayer}, std::make_shared<Undone>(log, "pin", [&] {
        ledger.Record({Taken::Control, &kPlayer}, std::make_shared<Undone>(log, "control"));
        EXPECT_FALSE(ledger.Holds({Taken::Control, &kPlayer}));
    }));
    giveBackAll();
    ledger.Record({Taken::Gadget, &kPlayer}, std::make_shared<Undone>(log, "gadget"));
    EXPECT_TRUE(ledger.Empty());
    giveBackAll();
    EXPECT_EQ(log, (std::vector<std::string>{"announced", "pin", "control", "gadget"}));
}

TEST(Ledger, GivesBackWhatWasTakenSinceAThingBeforeSettlingIt) {
    std::vector<std::string> log;
    Ledger ledger;
    ledger.Record({Taken::Keyboard}, std::make_shared<Undone>(log, "keyboard"));
    ledger.Record({Taken::Driver, &kPlayer}, std::make_shared<Undone>(log, "driver"));
    ledger.Record({Taken::Behavior, &kPlayer, 7}, std::make_shared<Undone>(log, "behaviour"));
    ledger.Record({Taken::Hud, &kPlayer}, std::make_shared<Undone>(log, "hud"));
    bool pending = true;
    ledger.set_StepsPending([&pending] { return pending; });
    auto since = [&] { ledger.GiveBackSince({Taken::Driver, &kPlayer}, [&] { log.push_back("announced"); }, [](const Undo&, const std::exception&) {}); };
    since();
    EXPECT_EQ(log, std::vector<std::string>{}) << "left to the steps still to run";
    EXPECT_FALSE(ledger.Holds({Taken::Driver, &kPlayer})) << "the driver is the step's own";
    ledger.Record({Taken::Driver, &kPlayer}, std::make_shared<Undone>(log, "driver"));
    ledger.Record({Taken::Pursuit}, std::make_shared<Undone>(log, "pursuit"));
    pending = false;
    since();
    EXPECT_EQ(log, (std::vector<std::string>{"announced", "pursuit"}));
    EXPECT_FALSE(ledger.Holds({Taken::Driver, &kPlayer}));
    EXPECT_TRUE(ledger.Holds({Taken::Hud, &kPlayer}));
    EXPECT_TRUE(ledger.Holds({Taken::Keyboard}));
}

/// An undo whose engine call fails as often as it is told to.
struct Failing : Undo {
    std::vector<std::string>& log;
    std::string name;
    int failures;
    std::function<void()> inside;
    Failing(std::vector<std::string>& log, std::string name, int failures, std::function<void()> inside = nullptr)
        : log(log), name(std::move(name)), failures(failures), inside(std::move(inside)) {}
    void Calls() override {
        if (inside) inside();
        if (failures-- > 0) {
            log.push_back(name + " failed");
            throw std::runtime_error("the engine refused");
        }
        log.push_back(name);
    }
};

using LaterFrames = testing::ModuleTest;

// Give-backs that failed are tried again, a round at a time, in the order they failed, each
// until it goes through and then never again; one that fails again keeps its turn before
// those handed over meanwhile (from inside an engine call of the round), which wait for the
// next round. Each keeps what it needs alive until it has gone through.
TEST_F(LaterFrames, AGiveBackThatFailedIsTriedAgainInOrderUntilItGoesThroughOnce) {
    std::vector<std::string> log;
    auto kept = std::make_shared<int>(1);
    const std::weak_ptr<int> keptWatch = kept;
    auto late = std::make_shared<Failing>(log, "late", 0);
    auto stubborn = std::make_shared<Failing>(log, "stubborn", 2);
    GiveBackLater(stubborn, {kept}, "stubborn");
    GiveBackLater(stubborn, {}, "stubborn again");  // waits once
    GiveBackLater(std::make_shared<Failing>(log, "reentered", 0, [&] { GiveBackLater(late, {}, "late"); }), {}, "reentered");
    kept.reset();
    EXPECT_EQ(State().waitingGiveBacks.size(), 2u);
    RetryGiveBacks();
    EXPECT_EQ(log, (std::vector<std::string>{"stubborn failed", "reentered"}));
    log.clear();
    RetryGiveBacks();
    EXPECT_EQ(log, (std::vector<std::string>{"stubborn failed", "late"}));
    EXPECT_FALSE(keptWatch.expired()) << "kept while it waits";
    log.clear();
    RetryGiveBacks();
    EXPECT_EQ(log, std::vector<std::string>{"stubborn"});
    EXPECT_TRUE(keptWatch.expired()) << "let go of once given back";
    EXPECT_TRUE(State().waitingGiveBacks.empty());
    log.clear();
    RetryGiveBacks();
    EXPECT_EQ(log, std::vector<std::string>{}) << "each given back once";
    std::vector<std::string> traced;
    for (const std::string& line : Console().lines)
        if (line.find("was given back when tried again") != std::string::npos) traced.push_back(line);
    EXPECT_EQ(traced, (std::vector<std::string>{"CS: reentered was given back when tried again", "CS: late was given back when tried again",
                                                "CS: stubborn was given back when tried again"}));
}

// The caller's announcement and its handling of a failed undo make trace texts that may be
// read from the engine, and fail with it: every entry is given back all the same, and an undo
// whose failure the caller could not handle is still tried again.
TEST_F(LaterFrames, AFailingAnnouncementOrFailureHandlingStopsNoGiveBack) {
    std::vector<std::string> log;
    Ledger ledger;
    ledger.Record({Taken::Driver, &kPlayer}, std::make_shared<Undone>(log, "driver"));
    ledger.Record({Taken::Pin, &kPlayer}, std::make_shared<Failing>(log, "pin", 1));
    ledger.Record({Taken::Camera}, std::make_shared<Undone>(log, "camera"));
    ledger.GiveBackAll([] { throw std::runtime_error("the name could not be read"); },
                       [](const Undo&, const std::exception&) { throw std::runtime_error("the name could not be read"); });
    EXPECT_EQ(log, (std::vector<std::string>{"camera", "pin failed", "driver"}));
    EXPECT_TRUE(ledger.Empty());
    log.clear();
    RetryGiveBacks();
    EXPECT_EQ(log, std::vector<std::string>{"pin"});
}

/// A give-back of three drivers' clean-ups, each of two calls (the status cleared, then the
/// clean-up); the engine refuses the calls `refused` names as often as it says.
struct CleanUps : Undo {
    std::vector<std::string>& log;
    std::map<std::string, int>& refused;
    CleanUps(std::vector<std::string>& log, std::map<std::string, int>& refused) : log(log), refused(refused) {}
    void Calls() override {
        for (const char* driver : {"a", "b", "c"}) {
            const uint64_t which = static_cast<uint64_t>(driver[0]);
            GiveBackCall("status", which, [&] { Make(std::string("status ") + driver); });
            GiveBackCall("cleanup", which, [&] { Make(std::string("cleanup ") + driver); });
        }
    }
    void Make(const std::string& call) {
        if (refused[call] > 0) {
            --refused[call];
            throw std::runtime_error(call + " refused");
        }
        log.push_back(call);
    }
};

// Each call that went through is made once, whichever run makes it; one that fails keeps
// none of the others (later ones included) from being made, and the give-back fails with
// the first error once all are tried; a give-back made whole makes nothing more.
TEST_F(LaterFrames, AGiveBackMakesEachOfItsCallsOnceAndAFailingOneStopsNoOther) {
    std::vector<std::string> log;
    std::map<std::string, int> refused{{"status b", 1}, {"cleanup b", 2}, {"cleanup c", 1}};
    CleanUps undo(log, refused);
    auto giveBack = [&]() -> std::string {
        try {
            undo.GiveBack();
        } catch (const std::exception& error) {
            return error.what();
        }
        return "through";
    };
    EXPECT_EQ(giveBack(), "status b refused");
    EXPECT_EQ(log, (std::vector<std::string>{"status a", "cleanup a", "status c"}));
    log.clear();
    EXPECT_EQ(giveBack(), "cleanup b refused");
    EXPECT_EQ(log, (std::vector<std::string>{"status b", "cleanup c"}));
    log.clear();
    EXPECT_EQ(giveBack(), "through");
    EXPECT_EQ(log, std::vector<std::string>{"cleanup b"});
    log.clear();
    EXPECT_EQ(giveBack(), "through");
    EXPECT_EQ(log, std::vector<std::string>{}) << "given back whole: nothing more";
    // Outside any give-back a call is simply made, and its failure goes on at once.
    refused["outside"] = 1;
    EXPECT_THROW(GiveBackCall("outside", 0, [&] { undo.Make("outside"); }), std::runtime_error);
    GiveBackCall("outside", 0, [&] { undo.Make("outside"); });
    GiveBackCall("outside", 0, [&] { undo.Make("outside"); });
    EXPECT_EQ(log, (std::vector<std::string>{"outside", "outside"}));
}

// A waiting give-back names the engine thing it gives back; when that thing is taken again
// (the same engine object, or any of its kind when the take names none), it is made first,
// once, and let go of whether or not it goes through: it is never tried again, so it never
// gives back the later take. Those of other things keep waiting.
TEST_F(LaterFrames, AWaitingGiveBackIsMadeFirstAndLetGoOfWhenItsThingIsTakenAgain) {
    std::vector<std::string> log;
    int driverA = 0, driverB = 0;  // two engine drivers, told apart by address
    auto waiting = [&](const char* name, int failures, EngineThing thing) {
        GiveBackLater(std::make_shared<UndoCall>(
                          [&log, name, failures, tries = 0]() mutable {
                              if (tries++ < failures) {
                                  log.push_back(std::string(name) + " failed");
                                  throw std::runtime_error("the engine refused");
                              }
                              log.push_back(name);
                          },
                          thing),
                      {}, name);
    };
    waiting("a's clean-up", 0, {Taken::Driver, &driverA});
    waiting("b's clean-up", 1, {Taken::Driver, &driverB});
    waiting("a's behaviour", 0, {Taken::Behavior, &driverA, 7});
    waiting("the loading screen", 0, {Taken::LoadingScreen});
    GiveBackLater(std::make_shared<UndoCall>([&log] { log.push_back("a timer"); }), {}, "a timer");  // names no thing
    MakeWaitingFirst({Taken::Driver, &driverA}, "taken again");
    MakeWaitingFirst({Taken::Driver, &driverB}, "taken again");
    EXPECT_EQ(log, (std::vector<std::string>{"a's clean-up", "b's clean-up failed"}));
    log.clear();
    RetryGiveBacks();
    EXPECT_EQ(log, (std::vector<std::string>{"a's behaviour", "the loading screen", "a timer"})) << "b's is let go of";
    log.clear();
    waiting("c's clean-up", 0, {Taken::Driver, &driverB});
    waiting("d's clean-up", 0, {Taken::Driver, &driverA});
    MakeWaitingFirst({Taken::Driver}, "a new event");  // a take of every one of the kind
    EXPECT_EQ(log, (std::vector<std::string>{"c's clean-up", "d's clean-up"}));
    EXPECT_TRUE(State().waitingGiveBacks.empty());
    std::vector<std::string> traced;
    for (const std::string& line : Console().lines)
        if (line.find("taken again") != std::string::npos) traced.push_back(line);
    EXPECT_EQ(traced, (std::vector<std::string>{"CS: a's clean-up was given back first: taken again",
                                                "CS: b's clean-up failed again and is let go of: taken again"}));
}

// A give-back's engine call may run a frame (the host calls back into the module from inside
// it) in which a thing that another give-back of the same round waits to give back is taken
// again: that one is made first, before the take, whether it was still to be tried in the
// round or had failed again in it, and never after the take.
TEST_F(LaterFrames, AGiveBackOfARoundIsMadeFirstWhenItsThingIsTakenFromInsideTheRound) {
    std::vector<std::string> log;
    int driverA = 0, driverB = 0;
    const EngineThing a{Taken::Driver, &driverA}, b{Taken::Driver, &driverB};
    auto takeAgain = [&](const EngineThing& thing, const char* name) {
        return [&log, thing, name] {
            MakeWaitingFirst(thing, "taken again");
            log.push_back(std::string(name) + " taken again");
        };
    };
    auto waiting = [](std::shared_ptr<Failing> undo, const EngineThing& thing) {
        GiveBackLater(std::make_shared<UndoCall>([undo] { undo->GiveBack(); }, thing), {}, undo->name);
    };

    // Still to be tried in the round.
    waiting(std::make_shared<Failing>(log, "a's clean-up", 0, takeAgain(b, "b")), a);
    waiting(std::make_shared<Failing>(log, "b's clean-up", 0), b);
    RetryGiveBacks();
    EXPECT_EQ(log, (std::vector<std::string>{"b's clean-up", "b taken again", "a's clean-up"}));
    EXPECT_TRUE(State().waitingGiveBacks.empty());

    // Failed again earlier in the round.
    log.clear();
    waiting(std::make_shared<Failing>(log, "a's clean-up", 1), a);
    waiting(std::make_shared<Failing>(log, "b's clean-up", 0, takeAgain(a, "a")), b);
    RetryGiveBacks();
    RetryGiveBacks();
    EXPECT_EQ(log, (std::vector<std::string>{"a's clean-up failed", "a's clean-up", "a taken again", "b's clean-up"}));
    EXPECT_TRUE(State().waitingGiveBacks.empty());
}

}  // namespace
}  // namespace gamecore
