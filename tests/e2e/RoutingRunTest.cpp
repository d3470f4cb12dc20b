// Routing driven end to end in the reference host: a scripted car drives a circuit through
// checkpoint volumes that the host made through the module's triggers; the module posts a
// trigger message for each entry of the local player's car, and a test flow standing in
// for the route-following step of the entrant's graph hands each message to the event's
// own circuit routing and route scoring. The host's summary shows the lap-time flashers.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include "bus/Ports.h"
#include "bus/messages/TriggerMessages.h"
#include "e2e/InProcessHost.h"
#include "engine/world/AttributeReader.h"
#include "engine/world/Gameplay.h"
#include "engine/world/Simulation.h"
#include "engine/world/Vehicle.h"
#include "gameplay/Event.h"
#include "gameplay/Manager.h"
#include "gameplay/OpponentManager.h"
#include "runtime/Runtime.h"
#include "scoring/RoutingStates.h"
#include "scoring/ScoringStates.h"
#include "support/RoutingDriver.h"
#include "workflow/MessageHandlerActivity.h"

namespace gamecore::e2e {
namespace {

using GameCore::Scoring::RouteScoringState;

/// What the run showed the test flow.
struct Observed {
    struct Lap {
        int32_t lap;
        int64_t stamp;  // the simulation clock's stamp (GameCore.Simulation.GetTick)
        uint32_t bestLap;
    };
    int64_t launchStamp = 0;
    std::vector<Lap> laps;
    int finishes = 0;
    GameCore::FinishReason reason = GameCore::FinishReason::kReason_Unknown;
    std::vector<std::pair<uint32_t, bool>> targetEntries;  // entries of the current target: key, counted
};
Observed observed;

/// The route-following step of the local player's graph, in small: places the route from
/// the layout record, enters the local player, prepares and launches its scoring (its car is
/// released at the launch), then feeds the player's trigger entries to the routing; it
/// closes when the route ends.
class RouteFollower : public GameCore::Workflow::Activities::MessageHandler<GameCore::Messages::OnTriggerEnter> {
public:
    explicit RouteFollower(std::weak_ptr<GameCore::Event> event) : MessageHandler(GameCore::Ports::get_Gameplay()), event(std::move(event)) {}

    void OnExecute(const GameCore::Workflow::ContextPtr&) override {
        std::shared_ptr<GameCore::Event> running = event.lock();
        const auto& layout = running->get_LayoutCollection()->GetInternalCollection();
        constexpr uint32_t kCheckpoints = 0x18c1a5e6, kFinish = 0x9bcabfef;
        std::vector<uint32_t> keys;
        for (uint32_t i = 0; i < gamecore::attrib::ReadLength(layout, kCheckpoints); ++i)
            keys.push_back(gamecore::attrib::ReadRecord<GCollectionKey>(layout, kCheckpoints, i)->GetCollectionKey());
        keys.push_back(gamecore::attrib::ReadRecord<GCollectionKey>(layout, kFinish)->GetCollectionKey());
        for (uint32_t key : keys) running->AddRoutePoint(std::make_shared<GameCore::RoutePoint>(std::make_shared<GameCore::Data::Collection>(key)));

        auto player = running->get_Manager()->get_OpponentManager()->GetLocalHumanOpponent();
        running->AddEntrant(player);
        driver = {running, running->get_Entrants().back()};
        driver.entrant->PrepareScoring(running->get_ScoringMethod());
        driver.entrant->Launch(running->get_ScoringMethod());
        observed.launchStamp = GameCore::Simulation::GetTick();
        player->get_Vehicle()->PinInPlace(false);
        driver.Start();
    }

    void OnMessage(const std::shared_ptr<GameCore::Messages::OnTriggerEnter>& message) override {
        if (message->get_PersonaId() != driver.entrant->get_PersonaId()) return;
        auto& routing = dynamic_cast<GameCore::Routing::CircuitRoutingState&>(driver.State());
        const auto& target = routing.get_CurrentTarget();
        const bool onTarget = target != nullptr && target->get_Key() == message->get_TriggerKey();
        const int32_t lap = routing.get_Lap();
        const int32_t index = routing.get_NextIndex();
        driver.Enter(message->get_TriggerKey());
        auto& after = dynamic_cast<GameCore::Routing::CircuitRoutingState&>(driver.State());
        if (onTarget) observed.targetEntries.emplace_back(message->get_TriggerKey(), after.get_NextIndex() != index || after.get_Lap() != lap);
        auto& scoring = dynamic_cast<RouteScoringState&>(*driver.entrant->get_ScoringState());
        if (after.get_Lap() != lap) observed.laps.push_back({scoring.get_Lap(), GameCore::Simulation::GetTick(), scoring.get_BestLapInMilliseconds()});
        if (driver.finishes > 0) {
            observed.finishes = driver.finishes;
            observed.reason = scoring.get_FinishReason();
            driver.entrant->Conclude(event.lock()->get_ScoringMethod());
            Close();
        }
    }

private:
    std::weak_ptr<GameCore::Event> event;
    testing::RoutingDriver driver;
};

class RoutingRunFlow : public GameCore::Workflow::Mode {
public:
    GC_CLASS_NAME("Tests.RoutingRunFlow")
    GameCore::Workflow::ElementPtr CreateBody() override { return std::make_shared<RouteFollower>(get_Event()); }
};

/// The circuit F (finish, at the origin), A (100, 0), B (100, 100), in simulation x and z;
/// the checkpoint records hold the same places in render coordinates.
std::string Scenario(const std::string& waypoints, bool loop, int laps, const std::string& moreScript, int frames) {
    return R"({
  "name": "routing_run",
  "records": [
    { "key": "events.circuit", "attributes": [
      { "key": "0x8b0aa26b", "type": "stringkey", "value": "Tests.RoutingRunFlow" },
      { "key": "0x42791b7f", "type": "stringkey", "value": "GameCore.Scoring.RouteScoringMethod" },
      { "key": "0x1de898a0", "type": "stringkey", "value": "GameCore.Routing.CircuitRoutingMethod" },
      { "key": "0x7668d5a9", "type": "key", "value": "layouts.circuit" },
      { "key": "0x0ebdc165", "type": "int32", "value": )" + std::to_string(laps) + R"( } ] },
    { "key": "layouts.circuit", "attributes": [
      { "key": "0xebcdc4ee", "type": "key", "value": "checkpoints.f" },
      { "key": "0x18c1a5e6", "type": "key", "values": ["checkpoints.a", "checkpoints.b"] },
      { "key": "0x9bcabfef", "type": "key", "value": "checkpoints.f" } ] },
    { "key": "checkpoints.f", "attributes": [ { "key": "0x9f743a0e", "type": "vector", "value": [0.0, 0.0, 0.0] } ] },
    { "key": "checkpoints.a", "attributes": [ { "key": "0x9f743a0e", "type": "vector", "value": [-100.0, 0.0, 0.0] } ] },
    { "key": "checkpoints.b", "attributes": [ { "key": "0x9f743a0e", "type": "vector", "value": [-100.0, 100.0, 0.0] } ] },
    { "key": "0xb4095eb5", "class": "fe_flashers", "attributes": [
      { "key": "0x4a8d4b7d", "type": "uint32", "value": "0x4c415030" },
      { "key": "0xeefc8b0e", "type": "float", "value": 0.5 },
      { "key": "0x09ac7cf0", "type": "float", "value": -1.0 } ] }
  ],
  "localization": { "keys": { "ID_COMMON_LAP_TIME_FORMAT": "{0}:{1:00}.{2:000}" }, "hashes": { "0x4c415030": "Lap {0}" } },
  "vehicles": [ { "name": "car_alpha", "pinned": true,
                  "drive": { "waypoints": )" + waypoints + R"(, "speed": 50, "loop": )" + (loop ? "true" : "false") + R"( } } ],
  "triggers": [
    { "key": "checkpoints.f", "type": "cylinder", "position": [0.0, 0.0, 0.0], "size": [5.0, 0.0, 0.0] },
    { "key": "checkpoints.a", "type": "cylinder", "position": [100.0, 0.0, 0.0], "size": [5.0, 0.0, 0.0] },
    { "key": "checkpoints.b", "type": "cylinder", "position": [100.0, 0.0, 100.0], "size": [5.0, 0.0, 0.0] }
  ],
  "script": [
    { "frame": 0, "join": "localHuman", "personaId": 7, "name": "Me", "car": 1, "status": 12 },
    { "frame": 1, "event": "create", "eventKey": "events.circuit", "eventSessionId": 77, "connection": 1 },
    { "frame": 2, "event": "run" })" + moreScript + R"(,
    { "frame": )" + std::to_string(frames - 1) + R"(, "event": "dispose" }
  ]
})";
}

constexpr double kStep = 0.05;

/// Runs the host in this process on the circuit with the car's waypoints, the event's lap
/// count and more script actions, for that many frames; the event is disposed in the last.
nlohmann::json RunHostOn(const std::string& waypoints, bool loop, int laps, const std::string& moreScript, int frames) {
    observed = Observed{};
    const std::string path = ::testing::TempDir() + "gamecore_e2e_" + std::to_string(::getpid()) + "_routing_run.json";
    std::ofstream(path, std::ios::binary) << Scenario(waypoints, loop, laps, moreScript, frames);
    return RunHostWithFlow<RoutingRunFlow>({"--scenario", path, "--frames", std::to_string(frames), "--step", std::to_string(kStep), "--json"});
}

/// The lap-time flashers the front end put up, as milliseconds.
std::vector<uint32_t> LapFlashers(const nlohmann::json& document) {
    std::vector<uint32_t> times;
    for (const auto& flasher : document["hud"]["flashers"]) {
        unsigned minutes = 0, seconds = 0, millis = 0;
        if (std::sscanf(flasher["message"].get<std::string>().c_str(), "Lap %u:%u.%u", &minutes, &seconds, &millis) == 3)
            times.push_back((minutes * 60 + seconds) * 1000 + millis);
    }
    return times;
}

std::vector<uint32_t> LapTimes() {
    std::vector<uint32_t> times;
    // Stamps are ticks of 100 ns; the clock's differences are milliseconds, rounded.
    int64_t from = observed.launchStamp;
    for (const auto& lap : observed.laps) times.push_back(static_cast<uint32_t>((lap.stamp - from + 5000) / 10000)), from = lap.stamp;
    return times;
}

TEST(RoutingRun, ThreeLapsWithAnOutOfOrderCheckpointReportEachLapAndCrossTheFinish) {
    // Lap 1 from behind the finish; lap 2 cuts across to B before A, goes back to A (out of
    // order: ignored), back through the finish, then drives the lap properly; lap 3.
    const nlohmann::json document = RunHostOn(R"([[-20, 0, 0], [100, 0, 0], [100, 0, 100], [0, 0, 100], [0, 0, 0],
        [100, 0, 100], [100, 0, 0], [0, 0, 0], [100, 0, 0], [100, 0, 100], [0, 0, 100], [0, 0, 0],
        [100, 0, 0], [100, 0, 100], [0, 0, 100], [0, 0, 0], [30, 0, 0]])", false, 3, "", 700);
    ASSERT_EQ(observed.laps.size(), 3u);
    for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(observed.laps[static_cast<size_t>(i)].lap, i + 1);
    const std::vector<uint32_t> times = LapTimes();
    // Entry to entry of the finish at 50 units a second, within a frame: lap 1 runs 415 units
    // from the release, lap 2 the detour's 741.4, lap 3 the plain 400.
    const double expected[] = {415.0 / 50, (141.42 + 6 * 100.0) / 50, 400.0 / 50};
    for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(times[i] / 1000.0, expected[i], kStep + 0.001) << "lap " << i + 1;
    EXPECT_EQ(LapFlashers(document), times) << "the player sees each lap's own time, from the simulation clock";
    EXPECT_EQ(observed.laps[0].bestLap, times[0]);
    EXPECT_EQ(observed.laps[1].bestLap, times[0]) << "the detour lap is slower";
    EXPECT_EQ(observed.laps[2].bestLap, times[2]);
    EXPECT_EQ(observed.finishes, 1);
    EXPECT_EQ(observed.reason, GameCore::FinishReason::kReason_CrossedFinish);

    // The entries of the checkpoint the car had to reach: A after B in lap 2 is not counted.
    std::vector<bool> counted;
    for (const auto& entry : observed.targetEntries) counted.push_back(entry.second);
    EXPECT_EQ(counted, (std::vector<bool>{true, true, true, false, true, true, true, true, true, true}));
}

TEST(RoutingRun, ALapDrivenBackwardsNeverCounts) {
    // F, then round the other way: B, A, F, B, A, F, ...
    RunHostOn(R"([[20, 0, 0], [0, 0, 0], [0, 0, 100], [100, 0, 100], [100, 0, 0]])", true, 3, "", 600);
    // Entering A first counts (before any checkpoint nothing is expected); from then on the
    // car reaches its target B only ever after A's neighbour F, never after A.
    ASSERT_GE(observed.targetEntries.size(), 3u);
    EXPECT_EQ(observed.targetEntries[0], std::make_pair(gchost::Hash32("checkpoints.a"), true));
    for (size_t i = 1; i < observed.targetEntries.size(); ++i)
        EXPECT_EQ(observed.targetEntries[i], std::make_pair(gchost::Hash32("checkpoints.b"), false)) << i;
    EXPECT_TRUE(observed.laps.empty());
    EXPECT_EQ(observed.finishes, 0);
    EXPECT_EQ(observed.reason, GameCore::FinishReason::kReason_Unknown);
}

TEST(RoutingRun, LapsTheHostAddsDuringLapTwoMoveTheFinishToTheEndOfLapFive) {
    // Lap 1 ends about 8 s after the release (frame 160), lap 2 about frame 320.
    const nlohmann::json document =
        RunHostOn(R"([[0, 0, 0], [100, 0, 0], [100, 0, 100], [0, 0, 100]])", true, 3,
                  R"(, { "frame": 240, "event": "addLaps", "laps": 2 })", 900);
    ASSERT_EQ(observed.laps.size(), 5u);
    EXPECT_LT(observed.laps[0].stamp, 240 * kStep * 1e7) << "the laps come during lap 2";
    EXPECT_GT(observed.laps[1].stamp, 240 * kStep * 1e7);
    for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(observed.laps[static_cast<size_t>(i)].lap, i + 1);
    EXPECT_EQ(observed.finishes, 1);
    EXPECT_EQ(observed.reason, GameCore::FinishReason::kReason_CrossedFinish);
    EXPECT_EQ(LapFlashers(document).size(), 5u);
}

}  // namespace
}  // namespace gamecore::e2e
