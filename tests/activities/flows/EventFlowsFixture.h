#pragma once
// The event flows over the reference host: a meeting place and a point-to-point race with the
// local player and another player, the frames that drive them, and what an ended event
// leaves of the game.

#include "activities/components/ComponentFixture.h"
#include "activities/flows/EventFlows.h"
#include "activities/flows/Gameflow.h"
#include "bus/Messenger.h"
#include "bus/Ports.h"
#include "bus/messages/LocalMessages.h"
#include "bus/messages/TriggerMessages.h"
#include "engine/Journal.h"
#include "gameplay/FlasherManager.h"
#include "gameplay/ScoringState.h"
#include "scoring/RouteScoringMethod.h"
#include "support/EngineOverride.h"
#include "workflow/Signal.h"
#include "world/SessionStep.h"

namespace gamecore::testing {

/// Route scoring without the server's records (the race's arbitration and final results
/// are not what these tests look at).
class RaceScoring : public GameCore::Scoring::RouteScoringMethod {
public:
    GC_CLASS_NAME("Tests.RaceScoring")
    std::shared_ptr<Interop::ArbitratedPacket> CreateArbitratedPacket() override { return nullptr; }
    std::shared_ptr<GameCore::Arbitration::Packet> FillArbitrationRecord(const std::shared_ptr<GameCore::EntrantInfo>&) override {
        return nullptr;
    }
};

struct EventFlowsTest : ComponentTest {
    std::shared_ptr<GameCore::Opponent> player, rival;

    /// A meeting place with two locators and camera bounds, or a point-to-point race over
    /// checkpoints "triggers.cp1" and "triggers.finish"; the local player 5 and another
    /// player 6 are queued for it.
    void MakeEventOf(const char* flow, const char* scoring, const char* routing) {
        LoadMeeting(flow, scoring, routing);
        event = GameCore::Event::Create(engine->get_Manager(), 77, Key("events.c"), GameCore::ConnectionSupport::kConnectionOnline);
        JoinMeetingDrivers();
    }
    /// The records of that event, "events.c".
    static void LoadMeeting(const char* flow, const char* scoring, const char* routing) {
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
    }
    /// The local player 5 and the other player 6, queued, on grid places 2 and 1.
    void JoinMeetingDrivers() {
        JoinDrivers();
        Peer(player).gridIndex = 2;
        Peer(rival).gridIndex = 1;
    }
    /// A point-to-point race over "cp.a" to "cp.finish" whose countdown flasher stays up
    /// for the given seconds, with the HUD gadgets "Speedo" and "Map", the local player 5 and
    /// another player 6, the player's GPS on or off; started.
    void StartRace(float countdownSeconds, bool gps = false) {
        LoadRace(countdownSeconds, gps);
        event = GameCore::Event::Create(engine->get_Manager(), 77, Key("events.race"), GameCore::ConnectionSupport::kConnectionOnline);
        JoinDrivers();
        event->Run();
    }
    /// The records of that race, "events.race", and its scoring method.
    static void LoadRace(float countdownSeconds, bool gps = false) {
        Load(nlohmann::json::parse(R"({"records": [
            { "key": "events.race", "attributes": [
              { "key": "0x8b0aa26b", "type": "stringkey", "value": "GameCore.Activities.Event.Modes.BasicEventFlow" },
              { "key": "0x42791b7f", "type": "stringkey", "value": "Tests.RaceScoring" },
              { "key": "0x1de898a0", "type": "stringkey", "value": "GameCore.Routing.P2PRoutingMethod" },
              { "key": "0x7668d5a9", "type": "key", "value": "layouts.race" },
              { "key": "0xf22c5177", "type": "text", "values": ["Speedo", "Map"] })" +
            std::string(gps ? R"(, { "key": "0xb601a336", "type": "bool", "value": true })" : "") + R"( ] },
            { "key": "layouts.race", "attributes": [
              { "key": "0xebcdc4ee", "type": "key", "value": "cp.start" },
              { "key": "0x18c1a5e6", "type": "key", "values": ["cp.a"] },
              { "key": "0x9bcabfef", "type": "key", "value": "cp.finish" } ] },
            { "key": "cp.start", "attributes": [ { "key": "0x9f743a0e", "type": "vector", "value": [0.0, 0.0, 0.0] } ] },
            { "key": "cp.a", "attributes": [ { "key": "0x9f743a0e", "type": "vector", "value": [0.0, 100.0, 0.0] } ] },
            { "key": "cp.finish", "attributes": [ { "key": "0x9f743a0e", "type": "vector", "value": [0.0, 200.0, 0.0] } ] },
            { "key": "0x540536ad", "class": "fe_flashers", "attributes": [
              { "key": "0xeefc8b0e", "type": "float", "value": )" + std::to_string(countdownSeconds) + R"( },
              { "key": "0x09ac7cf0", "type": "float", "value": -1.0 } ] }
        ]})"));
        GameCore::Activator::Register<RaceScoring, GameCore::IScoringMethod>(&ConstructTest<RaceScoring>);
    }
    /// The local player 5 in "car_alpha" and the other player 6 in "car_beta", both queued.
    void JoinDrivers() {
        player = Join(gchost::OpponentKind::LocalHuman, 5, "Player", "car_alpha");
        rival = Join(gchost::OpponentKind::RemoteHuman, 6, "Rival", "car_beta");
        Peer(player).status |= 0x8;
        Peer(rival).status |= 0x8;
    }
    /// The engine calls of the race's tear-down (collisions off, barriers reset, minimap
    /// off, track layout cleared, flagged opponents removed, the engine-side event cleaned
    /// up), in order, from the first collisions-off call on; the other calls are left out.
    static std::vector<std::string> TearDownCalls() {
        const std::string collisionsOff = std::to_string(static_cast<uint32_t>(GameCore::OpponentStatus::kOpponent_Collidable));
        std::vector<std::string> calls;
        for (const gchost::JournalEntry& entry : Journal().entries) {
            const bool off = entry.name.find("InternalOpponent__ClearStatus") != std::string::npos &&
                             entry.arguments.size() >= collisionsOff.size() &&
                             entry.arguments.compare(entry.arguments.size() - collisionsOff.size(), collisionsOff.size(), collisionsOff) == 0;
            if (off) calls.emplace_back("ClearStatus(Collidable)");
            if (calls.empty()) continue;
            for (const char* name : {"World__DisableBarrier", "TrackLayout__ResetBarriers", "Hud__EnableMinimapTrackLayout", "TrackLayout__Reset_",
                                     "InternalOpponentManager__RemoveFlaggedOpponents", "InternalEvent__Cleanup", "StreamingMonitor__Destroy"})
                if (entry.name.find(name) != std::string::npos) calls.emplace_back(std::string(name) == "Hud__EnableMinimapTrackLayout" ? name + ("(" + entry.arguments + ")") : name);
        }
        return calls;
    }
    /// A frame of the engine's session (loading block, grid order) and of the module.
    virtual void Frame() {
        gchost::StepSession(*module, 0.1);
        ComponentTest::Frame();
    }
    /// The game flow in place of the fixture's empty one, readied and led from its first
    /// state into free roam.
    void ToFreeRoamInTheGameFlow() {
        ReadyTheGameFlow();
        FromTheGameFlowsStartToFreeRoam();
    }
    /// The readied game flow from its first state into free roam.
    void FromTheGameFlowsStartToFreeRoam() {
        const uint32_t port = GameCore::Ports::get_Gameplay();
        Frame();  // the game flow's first state
        GameCore::Messenger::Post(std::make_shared<GameCore::Messages::OnEnterSafeHouse>(), port);
        Frame();
        GameCore::Messenger::Post(std::make_shared<GameCore::Messages::OnEnterWorld>(), port);
        Frame();
    }
    /// In free roam, the host's enter-event message for the race of LoadRace, and frames
    /// until the player's graph has moved twice (through its countdown), at most 20.
    void EnterTheRaceFromFreeRoam() {
        GameCore::Messenger::Post(
            std::make_shared<GameCore::Messages::OnEnterEvent>(int64_t{77}, Key("events.race"), GameCore::ConnectionSupport::kConnectionOnline),
            GameCore::Ports::get_Gameplay());
        Frame();
        for (int i = 0; i < 20 && GraphTrace("OpponentNormal: Player").size() < 2; ++i) Frame();
    }
    /// The race entered from free roam; the player over both checkpoints and off the
    /// post-race screen, and a few frames more, in which the game flow goes back to free roam.
    void RaceFromTheEnterEventMessage() {
        EnterTheRaceFromFreeRoam();
        FinishThePlayerAndLeaveThePostRaceScreen();
        for (int i = 0; i < 3; ++i) Frame();
    }
    /// The race's local player through both checkpoints, a frame, then off its post-race
    /// screen, a frame.
    void FinishThePlayerAndLeaveThePostRaceScreen() {
        const uint32_t port = GameCore::Ports::get_Gameplay();
        for (const char* checkpoint : {"cp.a", "cp.finish"})
            GameCore::Messenger::Post(std::make_shared<GameCore::Messages::OnTriggerEnter>(Key(checkpoint), int64_t{5}), port);
        Frame();
        GameCore::Messenger::Post(std::make_shared<GameCore::Messages::OnResumePostrace>(), port);
        Frame();
    }

    /// What an ended race leaves of the game: for the player's car, then the other player's,
    /// whether it is pinned, its control override and how often its driver was cleaned up;
    /// every keyboard switch, in order; the event's HUD gadgets left (the post-race screen's
    /// own gadget is left to the host by a race that reaches it); whether the loading screen
    /// is up.
    struct LeftBehind {
        std::vector<bool> pinned;
        std::vector<gchost::ControlOverride> control;
        std::vector<int> cleanups;
        std::vector<bool> keyboard;
        std::map<std::string, bool> gadgets;
        bool loadingScreen = false;
        bool operator==(const LeftBehind&) const = default;
        friend void PrintTo(const LeftBehind& left, std::ostream* out) {
            *out << "pinned " << ::testing::PrintToString(left.pinned) << ", control ";
            for (gchost::ControlOverride control : left.control) *out << static_cast<int>(control) << ' ';
            *out << ", cleanups " << ::testing::PrintToString(left.cleanups) << ", keyboard " << ::testing::PrintToString(left.keyboard)
                 << ", gadgets " << ::testing::PrintToString(left.gadgets) << ", loading screen " << left.loadingScreen;
        }
    };
    LeftBehind Left() const {
        LeftBehind left;
        for (const auto& driver : {player, rival}) {
            const auto* car = static_cast<const gchost::HostVehicle*>(Peer(driver).vehicle);
            left.pinned.push_back(car->pinned);
            left.control.push_back(car->control);
            left.cleanups.push_back(Peer(driver).cleanups);
        }
        left.keyboard = World().session.bridge.keyboard;
        for (const gchost::HostHud* hud : World().session.huds)
            for (const auto& [name, shown] : hud->gadgets)
                if (name == "Speedo" || name == "Map") left.gadgets.emplace(name, shown);
        left.loadingScreen = World().session.loading.screenShown;
        return left;
    }
    /// What a race that ran to its end leaves: both cars free and under their drivers'
    /// control, both drivers cleaned up once, the keyboard switched on by each entrant's
    /// graph, no gadget left on the HUD, the loading screen hidden.
    static LeftBehind RanToItsEnd() {
        return {{false, false}, {gchost::ControlOverride::kNone, gchost::ControlOverride::kNone}, {1, 1}, {true, true}, {}, false};
    }
    /// Frames until the countdown flasher is up (the entrants have loaded, their cars pinned).
    void UntilTheCountdownIsUp() {
        for (int i = 0; i < 30 && World().session.flashers.showing.empty(); ++i) Frame();
        ASSERT_FALSE(World().session.flashers.showing.empty()) << "the countdown is up";
    }
    /// Frames until the entrants' graphs are built and wait for their cars to load.
    void UntilTheEntrantsLoad() {
        for (int i = 0; i < 30 && GraphTrace("OpponentNormal: Player").empty(); ++i) Frame();
        ASSERT_EQ(GraphTrace("OpponentNormal: Player").size(), 1u) << "in the countdown state";
        ASSERT_TRUE(LinesWith({"is loaded."}).empty()) << "still loading";
        ASSERT_TRUE(static_cast<const gchost::HostVehicle*>(Peer(player).vehicle)->pinned);
    }
    /// A race whose countdown step cannot reach the engine function of the slot: run until
    /// the fault has ended it, then the game back in free roam.
    template <typename Slot>
    void FaultTheCountdownAt(const Slot& slot) {
        StartRace(5.0f);
        bool completed = false;
        WatchCompletion(*event, completed);
        UntilTheEntrantsLoad();
        {
            EngineOverride failing;
            failing.Answer(slot, nullptr);
            for (int i = 0; i < 30 && !completed; ++i) Frame();
        }
        ASSERT_TRUE(completed) << "the fault ended the event";
        ASSERT_EQ(LinesWith({"Faulted activity"}).size(), 1u) << "in the countdown";
        BackInFreeRoam();
    }
    /// The game back in free roam after the event ended: what the game flow does when the
    /// event completes (it disposes it), then a few frames.
    void BackInFreeRoam() {
        if (event) event->Dispose();
        for (int i = 0; i < 3; ++i) Frame();
    }
};

}  // namespace gamecore::testing
