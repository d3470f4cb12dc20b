// The event flows run whole over the reference host: the meeting place from its set-up
// through every entrant's meeting graph to its tear-down, and the race's entrant graphs
// through loading, the countdown, the start and the finish.

#include "activities/components/ComponentFixture.h"
#include "activities/flows/EventFlows.h"
#include "bus/Messenger.h"
#include "bus/Ports.h"
#include "bus/messages/LocalMessages.h"
#include "core/Format.h"
#include "engine/Journal.h"
#include "gameplay/FlasherManager.h"
#include "gameplay/ScoringState.h"
#include "workflow/Signal.h"
#include "world/SessionStep.h"

namespace gamecore::testing {
namespace {

using GameCore::FinishReason;
using GameCore::Workflow::Signal;

struct EventFlowsTest : ComponentTest {
    std::shared_ptr<GameCore::Opponent> player, rival;

    /// A meeting place with two locators and camera bounds, or a point-to-point race over
    /// checkpoints "triggers.cp1" and "triggers.finish"; the local player 5 and another
    /// player 6 are queued for it.
    void MakeEventOf(const char* flow, const char* scoring, const char* routing) {
        Load(nlohmann::json::parse(R"({"records": [
            { "key": "locators.a", "attributes": [ { "key": "0x9f743a0e", "type": "vector", "value": [1.0, 2.0, 3.0] } ] },
            { "key": "locators.b", "attributes": [ { "key": "0x9f743a0e", "type": "vector", "value": [4.0, 5.0, 6.0] } ] },
            { "key": "bounds.c", "attributes": [ { "key": "0x9f743a0e", "type": "vector", "value": [0.0, 0.0, 0.0] } ] }
        ]})"));
        Load(nlohmann::json::parse(std::string(R"({"records": [ { "key": "events.c", "attributes": [
            { "key": "0x8b0aa26b", "type": "stringkey", "value": ")") + flow + R"(" },
            { "key": "0x42791b7f", "type": "stringkey", "value": ")" + scoring + R"(" },
            { "key": "0x1de898a0", "type": "stringkey", "value": ")" + routing + R"(" },
            { "key": "0x7668d5a9", "type": "key", "value": "layouts.c" },
            { "key": "0xc34e9643", "type": "key", "values": ["bounds.c"] } ] },
          { "key": "layouts.c", "attributes": [
            { "key": "0xebcdc4ee", "type": "key", "value": "locations.start" },
            { "key": "0x785796c1", "type": "key", "values": ["locators.a", "locators.b"] } ] } ]})"));
        event = GameCore::Event::Create(engine->get_Manager(), 77, Key("events.c"), GameCore::ConnectionSupport::kConnectionOnline);
        player = Join(gchost::OpponentKind::LocalHuman, 5, "Player", "car_alpha");
        rival = Join(gchost::OpponentKind::RemoteHuman, 6, "Rival", "car_beta");
        Peer(player).status |= 0x8;
        Peer(rival).status |= 0x8;
        Peer(player).gridIndex = 2;
        Peer(rival).gridIndex = 1;
    }
    /// A frame of the engine's session (loading block, grid order) and of the module.
    void Frame() {
        gchost::StepSession(*module, 0.1);
        ComponentTest::Frame();
    }
    static std::vector<std::string> GraphTrace(const char* graph) {
        return LinesWith({gamecore::Format("Stategraph {0} ", graph)});
    }
    static std::string Moved(const char* graph, const char* from, const char* to) {
        return gamecore::Format("CS: Stategraph {0} is transitioning from {1} to {2}", graph, from, to);
    }
    static std::string Complete(const char* graph) { return gamecore::Format("CS: Stategraph {0} is complete", graph); }
};

TEST_F(EventFlowsTest, AMeetingPlaceRunsEveryEntrantsGraphUntilEachHasAFinishReason) {
    MakeEventOf("GameCore.Activities.Event.Modes.BasicMeetingPlaceFlow", "GameCore.Scoring.NullScoringMethod",
                "GameCore.Routing.P2PRoutingMethod");
    bool completed = false;
    struct Watch : gamecore::Object {
        bool* completed;
        void On(const std::shared_ptr<GameCore::Event>&, const std::shared_ptr<GameCore::EventCompletedArgs>&) { *completed = true; }
    };
    auto watch = std::make_shared<Watch>();
    watch->completed = &completed;
    event->add_Completed<&Watch::On>(watch);
    event->Run();
    EXPECT_NE(Signal::Find(std::string("Entrants.Loading")), nullptr) << "declared as the body is built";
    for (int i = 0; i < 10; ++i) Frame();  // the assets load, then the engine lifts the loading block
    EXPECT_EQ(LinesWith({"is loaded."}), (std::vector<std::string>{"Entrant Rival is loaded.", "Entrant Player is loaded."}))
        << "the player waits for the engine's loading block";
    EXPECT_EQ(GraphTrace("EntrantMeeting: Player"), std::vector<std::string>{Moved("EntrantMeeting: Player", "initial", "running")});
    EXPECT_EQ(GraphTrace("EntrantMeeting: Rival"), std::vector<std::string>{Moved("EntrantMeeting: Rival", "initial", "running")});
    auto place = [](const std::shared_ptr<GameCore::Opponent>& driver) {
        return static_cast<const gchost::HostVehicle*>(Peer(driver).vehicle)->position;
    };
    EXPECT_EQ(place(player), (std::array<float, 3>{-1.0f, 3.0f, 2.0f})) << "grid index 2 of two locators: the first";
    EXPECT_EQ(place(rival), (std::array<float, 3>{-4.0f, 6.0f, 5.0f}));

    event->SetFinishReason(5, FinishReason::kReason_Completed);
    Frame();
    EXPECT_EQ(GraphTrace("EntrantMeeting: Player"), (std::vector<std::string>{Moved("EntrantMeeting: Player", "initial", "running"),
                                                                              Moved("EntrantMeeting: Player", "running", "done"),
                                                                              Complete("EntrantMeeting: Player")}));
    EXPECT_FALSE(completed) << "the other entrant still meets";
    Peer(rival).status |= 0x400;  // disconnected: its graph finishes it
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_EQ(GraphTrace("EntrantMeeting: Rival").back(), Complete("EntrantMeeting: Rival"));
    EXPECT_TRUE(completed);
    EXPECT_EQ(Signal::Find(std::string("Entrants.Loading")), nullptr);
    EXPECT_EQ(EngineEvent().cleanups, 1) << "the tear-down ran to its end";
}

}  // namespace
}  // namespace gamecore::testing
