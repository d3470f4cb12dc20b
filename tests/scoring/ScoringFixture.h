/*
 * Loads records for events that pair scoring with routing methods, along with four checkpoints,
 * and turns them into events with entrants on a route. A test creates an event from one of the
 * keys, lays out its points with PlaceRoute and then calls Join for each driver. Join works on
 * both sides: it adds a peer and a car to the simulated world, wraps the peer as an opponent and
 * enters that in the event with its scoring prepared. From the entrant, Peer and Car lead back to
 * the simulated world, while StateOf reads the scoring state.
 */
#pragma once
// Events of every scoring mode over the shared layout, with checkpoints to place on their
// route, and entrants whose drivers have cars of the simulated world.

#include <initializer_list>
#include <memory>
#include <string>

#include "engine/events/InternalOpponent.h"
#include "engine/world/Gameplay.h"
#include "engine/world/TrackLayout.h"
#include "gameplay/EntrantInfo.h"
#include "gameplay/GameplayFixture.h"
#include "gameplay/Opponent.h"
#include "gameplay/OpponentManager.h"
#include "gameplay/RoutePoint.h"
#include "scoring/ScoringStates.h"
#include "world/Gameplay.h"
#include "world/Vehicles.h"

namespace gamecore::testing {

// A derived fixture that overrides SetUp has to call this one before it creates an event, since
// the event keys name records loaded here.
struct ScoringTestBase : GameplayTest {
    void SetUp() override {
        GameplayTest::SetUp();
        const char* route = "GameCore.Scoring.RouteScoringMethod";
        // The int32 attribute is the lap count: 3 here and 2 for events.null_circuit. The circuit
        // routing test drives exactly three laps, so its table depends on this value.
        Load(EventRecord("Tests.TestFlow", route, R"(, { "key": "0x0ebdc165", "type": "int32", "value": 3 })", "events.circuit",
                         "GameCore.Routing.CircuitRoutingMethod"));
        Load(EventRecord("Tests.TestFlow", route, "", "events.sprint", "GameCore.Routing.P2PRoutingMethod"));
        Load(EventRecord("Tests.TestFlow", "GameCore.Scoring.NullScoringMethod", R"(, { "key": "0x0ebdc165", "type": "int32", "value": 2 })",
                         "events.null_circuit", "GameCore.Routing.CircuitRoutingMethod"));
        Load(EventRecord("Tests.TestFlow", "GameCore.Scoring.PursuitScoringMethod", "", "events.pursuit"));
        Load(EventRecord("Tests.TestFlow", "GameCore.Scoring.TeamEscapeScoringMethod",
                         R"(, { "key": "0x6c700e8e", "type": "stringkey", "value": "GameCore.Spectate.TeamEscapeSpectateMethod" })",
                         "events.escape", "GameCore.Routing.P2PRoutingMethod"));
        // RoutingTest relies on checkpoints.b as it stands, both for its exact vector and for the
        // lack of the float that checkpoints.a has.
        Load(nlohmann::json::parse(R"({"records": [
            { "key": "checkpoints.a", "attributes": [ { "key": "0x9f743a0e", "type": "vector", "value": [1.0, 2.0, 3.0] },
                                                      { "key": "0x5a6a57c6", "type": "float", "value": 0.0 } ] },
            { "key": "checkpoints.b", "attributes": [ { "key": "0x9f743a0e", "type": "vector", "value": [4.0, 5.0, 6.0] } ] },
            { "key": "checkpoints.c", "attributes": [ { "key": "0x9f743a0e", "type": "vector", "value": [7.0, 8.0, 9.0] } ] },
            { "key": "checkpoints.finish", "attributes": [ { "key": "0x9f743a0e", "type": "vector", "value": [0.0, 0.0, 0.0] } ] }
        ]})"));
    }

    /// Appends a point for each checkpoint record, in order, as the route is placed.
    static void PlaceRoute(GameCore::Event& event, std::initializer_list<const char*> checkpoints) {
        // The order of the names becomes the index order of the route. A second call on the same
        // event lengthens the route and does not replace it.
        for (const char* name : checkpoints)
            event.AddRoutePoint(std::make_shared<GameCore::RoutePoint>(std::make_shared<GameCore::Data::Collection>(Key(name))));
    }

    /// A driver of the kind with a car of the simulated world at the grid index, joined to
    /// the session as the engine joins it, entered in the event and prepared.
    std::shared_ptr<GameCore::EntrantInfo> Join(GameCore::Event& event, gchost::OpponentKind kind, int64_t persona, int32_t grid = 0) {
        // The names follow from the persona: 5 gives driver5 and car5. Callers that join several
        // entrants to one event pass a different persona for each.
        gchost::HostOpponent& peer = World().gameplay.AddOpponent(kind, persona, "driver" + std::to_string(persona));
        // The grid index and the car are set before the opponent is made, so whatever reads the
        // peer from then on finds both.
        peer.gridIndex = grid;
        peer.vehicle = World().moving.vehicles.Add("car" + std::to_string(persona), {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f});
        GameCore::OpponentManager& registry = *engine->get_OpponentManager();
        std::shared_ptr<GameCore::Opponent> opponent;
        // The two human kinds go through the opponent manager. Any other kind is built directly as
        // a local artificial opponent, without a call to the manager.
        if (kind == gchost::OpponentKind::LocalHuman)
            opponent = registry.AddLocalHumanOpponent(GameCore::InternalLocalHumanOpponent::FromPointer(&peer));
        else if (kind == gchost::OpponentKind::RemoteHuman)
            opponent = registry.AddRemoteHumanOpponent(GameCore::InternalRemoteHumanOpponent::FromPointer(&peer));
        else
            opponent = std::make_shared<GameCore::Opponents::LocalArtificalOpponent>(0u, GameCore::InternalLocalArtificalOpponent::FromPointer(&peer));
        event.AddEntrant(opponent);
        // Reads the entrant that AddEntrant has just appended, so nothing else may be entered
        // between the two lines.
        std::shared_ptr<GameCore::EntrantInfo> entrant = event.get_Entrants().back();
        // Done before returning because callers use StateOf on the result at once, for instance to
        // set a fraction completed.
        entrant->PrepareScoring(event.get_ScoringMethod());
        return entrant;
    }

    // Follows the entrant's opponent to the pointer it wraps and looks that up in the simulated
    // world. The entrant must come from Join, whose peer the lookup finds.
    static gchost::HostOpponent& Peer(const GameCore::EntrantInfo& entrant) {
        return *World().gameplay.FindOpponent(entrant.get_Opponent()->get_InternalOpponent()->Pointer());
    }
    // The cast relies on the peer's vehicle being the car that Join put there.
    static gchost::HostVehicle& Car(const GameCore::EntrantInfo& entrant) { return *static_cast<gchost::HostVehicle*>(Peer(entrant).vehicle); }

    // Naming the wrong state class throws std::bad_cast, which fails the test on the spot instead
    // of handing back a null.
    template <typename State>
    static State& StateOf(const GameCore::EntrantInfo& entrant) {
        return dynamic_cast<State&>(*entrant.get_ScoringState());
    }
};

}  // namespace gamecore::testing
