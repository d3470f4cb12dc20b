#pragma once
// A race of the reference host for the entrant components: a route-scored event over the
// shared layout with checkpoints to place on its route, entrants whose drivers have cars,
// and a counter of an entrant's finish-reason writes.

#include <cstdio>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "activities/components/ComponentFixture.h"
#include "engine/world/Gameplay.h"
#include "gameplay/FlasherManager.h"
#include "gameplay/Flashers.h"
#include "gameplay/RoutePoint.h"
#include "gameplay/ScoringState.h"
#include "world/Vehicles.h"

namespace gamecore::testing {

/// Counts the writes of one scoring state's finish reason.
struct ReasonWrites : gamecore::Object {
    GC_CLASS_NAME("Tests.ReasonWrites")
    int count = 0;
    void OnChanged(const std::shared_ptr<GameCore::ScoringState>&, const std::shared_ptr<gamecore::EventArgs>&) { ++count; }
};

struct RaceTest : ComponentTest {
    /// The race "events.race": scored and routed by the named classes, with checkpoints
    /// "checkpoints.a", ".b" and ".c" in the database; more event attributes can follow.
    void MakeRace(const std::string& scoring = "GameCore.Scoring.RouteScoringMethod",
                  const std::string& routing = "GameCore.Routing.P2PRoutingMethod", const std::string& extra = "") {
        // The checkpoints first: the event's record may name them.
        Load(nlohmann::json::parse(R"({"records": [
            { "key": "checkpoints.a", "attributes": [ { "key": "0x9f743a0e", "type": "vector", "value": [1.0, 2.0, 3.0] } ] },
            { "key": "checkpoints.b", "attributes": [ { "key": "0x9f743a0e", "type": "vector", "value": [4.0, 5.0, 6.0] } ] },
            { "key": "checkpoints.c", "attributes": [ { "key": "0x9f743a0e", "type": "vector", "value": [7.0, 8.0, 9.0] } ] }
        ]})"));
        Load(EventRecord("Tests.TestFlow", scoring, extra, "events.race", routing));
        event = CreateEvent(77, "events.race");
    }
    /// Appends a route point for each checkpoint record, in order.
    void PlaceRoute(std::initializer_list<const char*> checkpoints) {
        for (const char* name : checkpoints)
            event->AddRoutePoint(std::make_shared<GameCore::RoutePoint>(std::make_shared<GameCore::Data::Collection>(Key(name))));
    }
    /// An entrant of the kind with a car of its own, its scoring state prepared.
    std::shared_ptr<GameCore::EntrantInfo> Racer(gchost::OpponentKind kind, int64_t persona, const std::string& name = "") {
        auto entrant = Enter(kind, persona, name, "car" + std::to_string(persona));
        entrant->PrepareScoring(event->get_ScoringMethod());
        return entrant;
    }
    static gchost::HostVehicle& Car(const GameCore::EntrantInfo& entrant) {
        return *static_cast<gchost::HostVehicle*>(Peer(entrant.get_Opponent()).vehicle);
    }
    static std::string Hex(uint32_t key) {
        char text[16];
        std::snprintf(text, sizeof text, "0x%08x", key);
        return text;
    }
    /// A flasher record for each key, whose text is the name.
    static void FlasherRecords(std::initializer_list<std::pair<uint32_t, const char*>> records) {
        for (const auto& [key, name] : records)
            Load(nlohmann::json::parse(R"({ "records": [ { "key": ")" + Hex(key) + R"(", "class": "fe_flashers", "attributes": [
                { "key": "0x4a8d4b7d", "type": "uint32", "value": )" + std::to_string(key) + R"( } ] } ],
                "localization": { "hashes": { ")" + std::to_string(key) + R"(": ")" + name + R"(" } } })"));
    }
    /// The texts of the flasher queue's entries, head first.
    static std::vector<std::string> Queued() {
        std::vector<std::string> out;
        for (const auto& flasher : GameCore::FlasherManager::get_Instance()->get_Queue()) out.push_back(flasher->get_Text());
        return out;
    }
    static GameCore::ScoringState& State(const GameCore::EntrantInfo& entrant) { return *entrant.get_ScoringState(); }
};

}  // namespace gamecore::testing
