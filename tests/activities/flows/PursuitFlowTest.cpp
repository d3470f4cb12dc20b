// The pursuit event flow over the reference host: its set-up and tear-down around one
// pursuit graph per entrant, and each entrant's graph through the chase (pursuit and
// cool-down), the bust or the evasion, the post-race screen and the end.

#include <algorithm>
#include <functional>

#include "activities/components/ComponentFixture.h"
#include "activities/flows/PursuitFlow.h"
#include "bus/Messenger.h"
#include "bus/Ports.h"
#include "bus/messages/LocalMessages.h"
#include "bus/messages/PursuitMessages.h"
#include "engine/Journal.h"
#include "gameplay/PointOfInterest.h"
#include "gameplay/ScoringState.h"
#include "support/EngineOverride.h"
#include "workflow/Signal.h"

namespace gamecore::testing {
namespace {

using GameCore::FinishReason;
using GameCore::Workflow::Signal;
using GameCore::Messages::OnPursuitBusted;
using GameCore::Messages::OnPursuitCooldown;
using GameCore::Messages::OnPursuitEngaged;
using GameCore::Messages::OnPursuitEvaded;

constexpr const char* kMe = "OpponentPursuit: Player";
constexpr const char* kOther = "OpponentPursuit: Rival";

struct PursuitFlowTest : ComponentTest {
    std::shared_ptr<GameCore::Opponent> player, rival;
    bool completed = false;

    /// A pursuit event with a running and a loading blackboard slot, a base skill of 150, a
    /// traffic density of 30 and the HUD gadget "PursuitMeter"; the local player 5 (queued and
    /// ready, stored heat 2.7) and another player 6 (queued only) take part unless `entrants`
    /// is false. `beforeRun` is what the host does with the event before it runs it. Started,
    /// and one frame run.
    void StartPursuit(bool entrants = true, const std::function<void()>& beforeRun = {}) {
        Load(nlohmann::json::parse(R"({"records": [ { "key": "events.pursuit", "attributes": [
            { "key": "0x8b0aa26b", "type": "stringkey", "value": "GameCore.Activities.Event.Modes.BasicPursuitFlow" },
            { "key": "0x42791b7f", "type": "stringkey", "value": "GameCore.Scoring.PursuitScoringMethod" },
            { "key": "0x7668d5a9", "type": "key", "value": "layouts.test" },
            { "key": "0x88a7e3be", "type": "int32", "value": 150 },
            { "key": "0x90aece0f", "type": "uint16", "value": 30 },
            { "key": "0xf22c5177", "type": "text", "values": ["PursuitMeter"] },
            { "key": "0x90be9824", "type": "blackboardslot", "values": [
                { "channel": 0, "board": "audio_pursuit_loading", "flags": "0x1" },
                { "channel": 1, "board": "frontend_pursuit", "flags": "0x2" } ] } ] } ]})"));
        Journal().enabled = true;
        Journal().Clear();
        event = GameCore::Event::Create(engine->get_Manager(), 77, Key("events.pursuit"), GameCore::ConnectionSupport::kConnectionOffline);
        ASSERT_NE(event, nullptr);
        if (entrants) {
            player = Join(gchost::OpponentKind::LocalHuman, 5, "Player", "car_alpha");
            Peer(player).localHeat = 2.7f;
            rival = Join(gchost::OpponentKind::RemoteHuman, 6, "Rival", "car_beta");
            Peer(player).status |= 0xc;
            Peer(rival).status |= 0x8;
        }
        WatchCompletion(*event, completed);
        if (beforeRun) beforeRun();
        event->Run();
        Frame();
    }
    /// The messages posted on the gameplay port, delivered in one frame's dispatch.
    void Send(std::initializer_list<std::shared_ptr<GameCore::Message>> messages) {
        for (const auto& message : messages) GameCore::Messenger::Post(message, GameCore::Ports::get_Gameplay());
        Frame();
    }
    FinishReason ReasonOf(size_t entrant) const { return event->get_Entrants().at(entrant)->get_ScoringState()->get_FinishReason(); }
    static size_t Calls(const char* function) { return Journal().Count(function); }
    /// The arguments of every call of the engine function, in order.
    static std::vector<std::string> Arguments(const char* function) {
        std::vector<std::string> out;
        for (const gchost::JournalEntry& entry : Journal().Matching(function)) out.push_back(entry.arguments);
        return out;
    }
    /// The graph's trace as the states it entered after "initial", in order.
    static std::vector<std::string> Path(const char* graph, const std::vector<const char*>& states) {
        std::vector<std::string> lines;
        const char* from = "initial";
        for (const char* to : states) {
            lines.push_back(Moved(graph, from, to));
            from = to;
        }
        if (std::string(from) == "done") lines.push_back(Complete(graph));
        return lines;
    }
};

TEST_F(PursuitFlowTest, TheFlowSetsUpRunsOneGraphPerEntrantWithoutBarriersAndTakesTheSetUpDown) {
    StartPursuit();
    EXPECT_EQ(Signal::Find(std::string("Entrants.Loading")), nullptr) << "the pursuit runner declares no barrier";
    EXPECT_EQ(Signal::Find(std::string("Entrants.Countdown")), nullptr);
    EXPECT_EQ(LinesWith({"CS: Adding opponent"}),
              (std::vector<std::string>{"CS: Adding opponent Player to event", "CS: Adding opponent Rival to event"}));
    EXPECT_EQ(GraphTrace(kMe), Path(kMe, {"inpursuit"})) << "the chase starts at once, with no loading barrier";
    EXPECT_EQ(GraphTrace(kOther), Path(kOther, {"inpursuit"}));

    // The set-up, in order: the running blackboards only, the ready entrant prepared with its
    // driving parameters (150 / 100 caps at 1.0, absent ones give 0), the traffic, the assets,
    // the collisions and the power-ups; then the graphs. Each call with its last argument.
    std::vector<std::string> setUp;
    for (const gchost::JournalEntry& entry : Journal().entries) {
        const size_t space = entry.arguments.rfind(' ');
        std::string last = space == std::string::npos ? entry.arguments : entry.arguments.substr(space + 1);
        if (last.starts_with("0x")) last.clear();  // the object a method is called on
        for (const char* step : {"BlackBoard__Change", "InternalOpponent__Prepare", "SetBaseSkill", "SetBaseShortcutTakingChance",
                                 "Traffic__SetTrafficDensity", "Vehicle__CommitRenderingAssets", "Audio__CommitAssets",
                                 "InternalOpponent__SetStatus", "Powerups__AssignPowerupConfiguration", "InternalOpponent__LoadBehavior"})
            if (entry.name.find(step) != std::string::npos) setUp.push_back(std::string(step) + " " + last);
    }
    const std::string frontend = std::to_string(gchost::Hash32("frontend_pursuit"));
    const std::string behavior = std::to_string(gchost::Hash32("PursuitMonitorBehavior"));
    EXPECT_EQ(setUp, (std::vector<std::string>{"BlackBoard__Change " + frontend, "InternalOpponent__Prepare ",
                                                "SetBaseSkill 1", "SetBaseShortcutTakingChance 0", "Traffic__SetTrafficDensity 30",
                                                "Vehicle__CommitRenderingAssets ", "Audio__CommitAssets ", "InternalOpponent__SetStatus 8192",
                                                "InternalOpponent__SetStatus 8192", "Powerups__AssignPowerupConfiguration 0",
                                                "InternalOpponent__LoadBehavior " + behavior, "InternalOpponent__LoadBehavior " + behavior}))
        << "the other player is queued but not ready: a graph, but no preparation";
    EXPECT_EQ(Peer(rival).prepares, 0);

    // Both end during the chase: straight to "done", then the tear-down.
    event->SetFinishReason(5, FinishReason::kReason_Aborted);
    event->SetFinishReason(6, FinishReason::kReason_DidNotFinish);
    Frame();
    EXPECT_EQ(GraphTrace(kMe), Path(kMe, {"inpursuit", "done"}));
    EXPECT_EQ(GraphTrace(kOther), Path(kOther, {"inpursuit", "done"}));
    EXPECT_TRUE(completed);
    EXPECT_EQ(Journal().Matching("InternalOpponent__ClearStatus").back().arguments.ends_with("8192"), true) << "collisions taken back";
    EXPECT_EQ(EngineEvent().cleanups, 1) << "the tear-down ran to its end";
    EXPECT_EQ(LinesWith({"Workflow Instance Completed: GameCore.Activities.Event.Modes"}),
              std::vector<std::string>{"Workflow Instance Completed: GameCore.Activities.Event.Modes.BasicPursuitFlow"});
}

TEST_F(PursuitFlowTest, WithoutEntrantsTheFlowEndsInTheFrameItStarts) {
    StartPursuit(false);
    EXPECT_TRUE(completed);
    EXPECT_EQ(EngineEvent().cleanups, 1);
    EXPECT_EQ(Calls("Traffic__SetTrafficDensity"), 1u) << "the traffic density is set even when no entrant is ready";
}

TEST_F(PursuitFlowTest, AnEvasionPassesCooldownEvadedAndThePostRaceScreen) {
    StartPursuit();
    EXPECT_EQ(Arguments("Cops__LaunchPursuit"), std::vector<std::string>{"2, 1"})
        << "the local player's pursuit at its stored heat 2.7, truncated; the other player's graph launches none";
    // Messages the chase does not await, or that name another player, change nothing.
    Send({std::make_shared<OnPursuitEvaded>(5), std::make_shared<OnPursuitEngaged>(5), std::make_shared<OnPursuitCooldown>(7)});
    EXPECT_EQ(GraphTrace(kMe), Path(kMe, {"inpursuit"}));
    EXPECT_EQ(GraphTrace(kOther), Path(kOther, {"inpursuit"}));

    Send({std::make_shared<OnPursuitCooldown>(5)});
    Send({std::make_shared<OnPursuitCooldown>(5), std::make_shared<OnPursuitEvaded>(6)});  // awaited by neither graph now
    Send({std::make_shared<OnPursuitEngaged>(5)});
    Send({std::make_shared<OnPursuitCooldown>(5)});
    World().services.police.heat = 4.5f;  // the pursuit has escalated
    Send({std::make_shared<OnPursuitEvaded>(5)});
    EXPECT_EQ(GraphTrace(kMe), Path(kMe, {"inpursuit", "cooldown", "inpursuit", "cooldown", "evaded", "post"}));
    EXPECT_EQ(GraphTrace(kOther), Path(kOther, {"inpursuit"})) << "the other player is still pursued";
    EXPECT_EQ(ReasonOf(0), FinishReason::kReason_Evaded);
    EXPECT_EQ(ReasonOf(1), FinishReason::kReason_Unknown);
    EXPECT_EQ(Calls("Vehicle__ForceStop"), 1u) << "the car is stopped on the post-race screen";
    EXPECT_EQ(Peer(player).releases, std::vector<uint32_t>{gchost::Hash32("BEHAVIOR_GAMEPLAY_PURSUIT")});
    EXPECT_EQ(EngineEvent().arbitrations, 1) << "the local player's result goes to the server";
    EXPECT_EQ(Calls("Marshal__HandleTutorial"), 3u) << "the pursuit tutorial once, the cool-down one on each cool-down";
    EXPECT_EQ(Arguments("Effect__TriggerEffect"), (std::vector<std::string>{"1", "1", "1"}))
        << "the screen effect on each entry of the chase: both graphs', then the player's return";
    EXPECT_EQ(Calls("Cops__LaunchPursuit"), 1u) << "the engine's pursuit still runs on the return to the chase";
    EXPECT_EQ(Arguments("Hardware__BlinkEffect"), std::vector<std::string>{"4278216447, 3.8, 0.4"}) << "blue, once";
    EXPECT_EQ(Peer(player).localHeat, 4.5f) << "the pursuit's heat at its end, stored with the player";

    Send({std::make_shared<GameCore::Messages::OnResumePostrace>()});
    EXPECT_EQ(GraphTrace(kMe), Path(kMe, {"inpursuit", "cooldown", "inpursuit", "cooldown", "evaded", "post", "done"}));
    EXPECT_EQ(Calls("Vehicle__ReleaseControlOverride"), 1u);
    EXPECT_FALSE(completed) << "the other player's graph still runs";

    // The player's bust: the other player, still chased, is busted with it; the player's
    // graph has ended and is not.
    Send({std::make_shared<OnPursuitBusted>(5)});
    EXPECT_EQ(ReasonOf(0), FinishReason::kReason_Evaded);
    EXPECT_EQ(GraphTrace(kOther), Path(kOther, {"inpursuit", "busted", "post"}));
    EXPECT_EQ(ReasonOf(1), FinishReason::kReason_Busted);
}

TEST_F(PursuitFlowTest, ABustOfAnyPlayerBustsEveryEntrantStillChased) {
    StartPursuit();
    Send({std::make_shared<OnPursuitCooldown>(6)});
    Send({std::make_shared<OnPursuitBusted>(99)});
    EXPECT_EQ(GraphTrace(kMe), Path(kMe, {"inpursuit", "busted", "post"}));
    EXPECT_EQ(GraphTrace(kOther), Path(kOther, {"inpursuit", "cooldown", "busted", "post"}));
    EXPECT_EQ(ReasonOf(0), FinishReason::kReason_Busted);
    EXPECT_EQ(ReasonOf(1), FinishReason::kReason_Busted);
    EXPECT_EQ(EngineEvent().arbitrations, 1) << "only the local player arbitrates";
    EXPECT_EQ(Arguments("Hardware__BlinkEffect"), (std::vector<std::string>{"4294901760, 3, 0.1", "4294901760, 3, 0.1"}))
        << "red, once for each entrant";

    Send({std::make_shared<GameCore::Messages::OnResumePostrace>()});
    EXPECT_EQ(GraphTrace(kMe).back(), Complete(kMe));
    EXPECT_EQ(GraphTrace(kOther).back(), Complete(kOther)) << "every entrant's post-race screen ends on the one message";
    EXPECT_TRUE(completed);
}

// A pursuit that ends while its entrants are chased gives back what the chase took, as one
// that runs to its end does: the pursuit behaviour, and the points of interest of the chase
// state it was in (their state's exit, which a cancellation never runs, switches them off).
TEST_F(PursuitFlowTest, APursuitEndedInTheChaseFreesTheBehaviourAndSwitchesItsPointsOfInterestOff) {
    const struct {
        const char* name;
        bool cooldown;  // both entrants cooled down first
        bool fault;     // else disposed
    } cases[] = {
        {"disposed in pursuit", false, false},
        {"disposed in cool-down", true, false},
        {"faulted in cool-down", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        completed = false;
        Load(nlohmann::json::parse(R"({"records": [ { "key": "0xffce53cf" }, { "key": "0xcee11aaf" } ],
            "instances": [ { "key": "0xffce53cf" }, { "key": "0xcee11aaf" } ]})"));
        std::vector<std::shared_ptr<GameCore::PointOfInterest>> points;
        for (uint32_t key : {0xffce53cfu, 0xcee11aafu})
            points.push_back(engine->get_PoiManager()->Add(5, key, std::make_shared<GameCore::Math::Vector3>(0.0f, 0.0f, 0.0f), 0.0f));
        ASSERT_NE(points.back(), nullptr);
        StartPursuit();
        ASSERT_EQ(points[0]->get_State(), GameCore::PointOfInterest::Flags::Enabled) << "the chase shows its points";
        {
            EngineOverride failing;  // the cool-down's tutorial notice cannot reach the engine
            if (c.fault) failing.Answer(engine::GameCore__Marshal__HandleTutorial__50, nullptr);
            if (c.cooldown) Send({std::make_shared<OnPursuitCooldown>(5), std::make_shared<OnPursuitCooldown>(6)});
        }
        ASSERT_EQ(GraphTrace(kOther).back(), Moved(kOther, c.cooldown ? "inpursuit" : "initial", c.cooldown ? "cooldown" : "inpursuit"));
        ASSERT_EQ(completed, c.fault) << "a fault ends the event";
        event->Dispose();
        for (const auto& driver : {player, rival}) EXPECT_TRUE(Peer(driver).behaviors.empty()) << "the pursuit behaviour released";
        for (const auto& point : points) EXPECT_EQ(point->get_State(), GameCore::PointOfInterest::Flags::None);
    }
}

// A finish reason set during cool-down, then an evasion message: the states entered.
struct ReasonCase {
    const char* name;
    FinishReason reason;
    std::vector<const char*> states;
};
void PrintTo(const ReasonCase& c, std::ostream* out) { *out << c.name; }

struct PursuitReasonTest : PursuitFlowTest, ::testing::WithParamInterface<ReasonCase> {};

TEST_P(PursuitReasonTest, OnlyCompletedDidNotFinishAbortedOrDisconnectedEndTheChaseAtOnce) {
    const ReasonCase& c = GetParam();
    StartPursuit();
    Send({std::make_shared<OnPursuitCooldown>(5)});
    event->SetFinishReason(5, c.reason);
    Frame();
    Send({std::make_shared<OnPursuitEvaded>(5)});
    EXPECT_EQ(GraphTrace(kMe), Path(kMe, c.states));
    EXPECT_EQ(ReasonOf(0), c.reason) << "the reason is kept";
    const bool screen = std::string(c.states.back()) == "post";
    EXPECT_EQ(Calls("Vehicle__ForceStop"), screen ? 1u : 0u) << "none of the post-race steps when ended at once";
    EXPECT_EQ(EngineEvent().arbitrations, screen ? 1 : 0);
    EXPECT_EQ(Calls("Hardware__BlinkEffect"), 0u) << "no blink for an entrant that already had a reason";
    EXPECT_EQ(Calls("Vehicle__ReleaseControlOverride"), 0u) << "the car was not stopped: \"done\" has no override to release";
}

INSTANTIATE_TEST_SUITE_P(
    Reasons, PursuitReasonTest,
    ::testing::Values(ReasonCase{"completed", FinishReason::kReason_Completed, {"inpursuit", "cooldown", "done"}},
                      ReasonCase{"didnotfinish", FinishReason::kReason_DidNotFinish, {"inpursuit", "cooldown", "done"}},
                      ReasonCase{"aborted", FinishReason::kReason_Aborted, {"inpursuit", "cooldown", "done"}},
                      ReasonCase{"disconnected", FinishReason::kReason_Disconnected, {"inpursuit", "cooldown", "done"}},
                      ReasonCase{"busted", FinishReason::kReason_Busted, {"inpursuit", "cooldown", "evaded", "post"}}),
    [](const ::testing::TestParamInfo<ReasonCase>& info) { return std::string(info.param.name); });

// A chase ended at once goes straight to "done", past "post", which would have released the
// pursuit behaviour (and disposed the HUD); the police pursuit it launched goes on. The
// driver's clean-up in "done" gives those back first, while the driver is still the
// event's, and then the driver is cleaned up.
TEST_F(PursuitFlowTest, AChaseEndedAtOnceGivesBackTheBehaviourAndThePursuitBeforeTheDriverIsCleanedUp) {
    StartPursuit();
    Send({std::make_shared<OnPursuitCooldown>(5)});
    event->SetFinishReason(5, FinishReason::kReason_Completed);
    Frame();
    ASSERT_EQ(GraphTrace(kMe), Path(kMe, {"inpursuit", "cooldown", "done"}));
    const std::vector<gchost::JournalEntry>& calls = Journal().entries;
    auto first = [&calls](const char* function) {
        for (size_t i = 0; i < calls.size(); ++i)
            if (calls[i].name.find(function) != std::string::npos) return i;
        return calls.size();
    };
    const size_t cleanup = first("InternalOpponent__Cleanup");
    ASSERT_LT(cleanup, calls.size()) << "the player's driver is cleaned up in \"done\"";
    EXPECT_LT(first("InternalOpponent__ReleaseBehavior"), cleanup);
    EXPECT_LT(first("Cops__KillPursuit"), cleanup);
    EXPECT_EQ(Calls("InternalOpponent__ReleaseBehavior"), 1u) << "once";
    EXPECT_EQ(Calls("Cops__KillPursuit"), 1u) << "once";
}

// A driver is an entrant of an event once, whatever enters it: the host before Run (told by a
// trace line) and then the flow's opponents step, or a registry that holds the one engine
// driver twice (the engine handed the player to it again). One graph takes the driver and one
// gives it back, when the event is disposed in the chase.
TEST_F(PursuitFlowTest, ADriverEnteredTwiceIsOneEntrantTakenAndGivenBackOnce) {
    const struct {
        const char* name;
        std::function<void(PursuitFlowTest&)> beforeRun;
        size_t toldTwice;  // trace lines that a second add of the player was turned down
    } cases[] = {
        {"the host adds the player before Run", [](PursuitFlowTest& t) { t.event->AddEntrant(t.player); }, 1},
        {"the registry holds the player's driver twice",
         [](PursuitFlowTest& t) {
             t.engine->get_OpponentManager()->AddLocalHumanOpponent(GameCore::InternalLocalHumanOpponent::FromPointer(&Peer(t.player)));
         },
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        completed = false;
        StartPursuit(true, [&] { c.beforeRun(*this); });
        EXPECT_EQ(event->get_Entrants().size(), 2u) << "the player and the other player";
        EXPECT_EQ(LinesWith({"GameCore.Event.AddEntrant: Player is an entrant of the event already"}).size(), c.toldTwice);
        EXPECT_EQ(GraphTrace(kMe), Path(kMe, {"inpursuit"})) << "one graph";
        event->Dispose();
        const gchost::HostOpponent& driver = Peer(player);
        std::vector<std::pair<std::string, bool>> meter;
        size_t disposed = 0;
        for (const gchost::HostHud* hud : World().session.huds) {
            for (const auto& call : hud->gadgetCalls)
                if (call.first == "PursuitMeter") meter.push_back(call);
            disposed += static_cast<size_t>(std::count(hud->disposed.begin(), hud->disposed.end(), "PursuitMeter"));
        }
        EXPECT_EQ(driver.prepares, 1);
        EXPECT_EQ(driver.loads.size(), 1u);
        EXPECT_EQ(meter, (std::vector<std::pair<std::string, bool>>{{"PursuitMeter", true}, {"PursuitMeter", false}})) << "shown, then hidden";
        EXPECT_EQ(disposed, 1u);
        EXPECT_EQ(Calls("Cops__LaunchPursuit"), 1u);
        EXPECT_EQ(Calls("Cops__KillPursuit"), 1u);
        EXPECT_EQ(driver.releases.size(), 1u);
        EXPECT_EQ(driver.cleanups, 1);
    }
}

TEST_F(PursuitFlowTest, ANewStateArmsItsWaitsOnlyAfterTheDispatchThatEnteredIt) {
    StartPursuit();
    Send({std::make_shared<OnPursuitCooldown>(5)});
    Send({std::make_shared<OnPursuitEngaged>(5), std::make_shared<OnPursuitCooldown>(5)});
    EXPECT_EQ(GraphTrace(kMe), Path(kMe, {"inpursuit", "cooldown", "inpursuit"})) << "the cool-down message came too early";
    Send({std::make_shared<OnPursuitEvaded>(5), std::make_shared<OnPursuitBusted>(5)});
    EXPECT_EQ(GraphTrace(kMe), Path(kMe, {"inpursuit", "cooldown", "inpursuit", "busted", "post"}))
        << "an evasion is taken only in cool-down";
}

}  // namespace
}  // namespace gamecore::testing
