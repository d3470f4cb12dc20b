#pragma once
// An event in progress over the reference host, its drivers and entrants, and a component
// run alone as the root of a workflow instance.

#include <memory>
#include <string>

#include "activities/flows/Gameflow.h"
#include "bus/Messenger.h"
#include "bus/Ports.h"
#include "core/Format.h"
#include "engine/events/InternalOpponent.h"
#include "gameplay/EntrantInfo.h"
#include "gameplay/GameplayFixture.h"
#include "gameplay/Opponent.h"
#include "gameplay/OpponentManager.h"
#include "workflow/Sequence.h"

namespace gamecore::testing {

struct ComponentTest : GameplayTest {
    std::shared_ptr<GameCore::Event> event;

    void TearDown() override {
        event = nullptr;
        GameplayTest::TearDown();
    }
    /// The game flow in place of the fixture's empty one, readied.
    void ReadyTheGameFlow() {
        engine->Shutdown();  // the fixture's empty game flow
        GameCore::Engine::SetGameFlowFactory(&GameCore::Activities::Gameflow::CreateRoot);
        engine->Ready();
    }

    /// Loads an event record "events.c" (with more record fields, then more attributes, as
    /// JSON) and its layout record "layouts.c" (starting at "locations.start", with more
    /// attributes), and creates the event.
    void MakeEvent(const std::string& eventAttributes = "", const std::string& layoutAttributes = "",
                   GameCore::ConnectionSupport connection = GameCore::ConnectionSupport::kConnectionOffline,
                   const std::string& eventFields = "") {
        Load(nlohmann::json::parse(R"({"records": [ { "key": "events.c")" + eventFields + R"(, "attributes": [
            { "key": "0x8b0aa26b", "type": "stringkey", "value": "Tests.TestFlow" },
            { "key": "0x42791b7f", "type": "stringkey", "value": "Tests.NamedScoring" },
            { "key": "0x7668d5a9", "type": "key", "value": "layouts.c" })" + eventAttributes + R"( ] },
          { "key": "layouts.c", "attributes": [
            { "key": "0xebcdc4ee", "type": "key", "value": "locations.start" })" + layoutAttributes + "] } ]}"));
        event = GameCore::Event::Create(engine->get_Manager(), 77, Key("events.c"), connection);
    }
    /// A driver of the engine, joined to the opponent registry as the engine joins it (an
    /// artificial driver is the event's own and joins nothing); with a car of the named kind
    /// when one is given.
    std::shared_ptr<GameCore::Opponent> Join(gchost::OpponentKind kind, int64_t persona, const std::string& name = "",
                                             const std::string& car = "") {
        gchost::HostOpponent& peer = World().gameplay.AddOpponent(kind, persona, name.empty() ? "driver" + std::to_string(persona) : name);
        peer.joined = true;
        if (!car.empty()) peer.vehicle = World().moving.vehicles.Add(car, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f});
        GameCore::OpponentManager& registry = *engine->get_OpponentManager();
        if (kind == gchost::OpponentKind::LocalHuman)
            return registry.AddLocalHumanOpponent(GameCore::InternalLocalHumanOpponent::FromPointer(&peer));
        if (kind == gchost::OpponentKind::LocalArtificial)
            return std::make_shared<GameCore::Opponents::LocalArtificalOpponent>(0u, GameCore::InternalLocalArtificalOpponent::FromPointer(&peer));
        return registry.AddRemoteHumanOpponent(GameCore::InternalRemoteHumanOpponent::FromPointer(&peer));
    }
    /// A joined driver that the event takes as its next entrant.
    std::shared_ptr<GameCore::EntrantInfo> Enter(gchost::OpponentKind kind, int64_t persona, const std::string& name = "",
                                                 const std::string& car = "") {
        event->AddEntrant(Join(kind, persona, name, car));
        return event->get_Entrants().back();
    }
    static gchost::HostOpponent& Peer(const std::shared_ptr<GameCore::Opponent>& opponent) {
        return *World().gameplay.FindOpponent(opponent->get_InternalOpponent()->Pointer());
    }
    /// Posts the message on the gameplay port and dispatches it.
    static void Deliver(const std::shared_ptr<GameCore::Message>& message) {
        GameCore::Messenger::Post(message, GameCore::Ports::get_Gameplay());
        GameCore::Messenger::Dispatch();
    }
    /// Runs the elements, as the steps of a sequence as a flow runs them, until the instance's
    /// run queue is empty.
    static std::shared_ptr<WorkflowInstance> RunAlone(std::initializer_list<ElementPtr> elements) {
        auto sequence = std::make_shared<GameCore::Workflow::Activities::Sequence>();
        sequence->get_Children().assign(elements.begin(), elements.end());
        auto instance = StartInstance(sequence);
        instance->Run(0);
        return instance;
    }
    static std::shared_ptr<WorkflowInstance> RunAlone(const ElementPtr& element) { return RunAlone({element}); }
    /// The trace lines that mention one of the texts, in order.
    static std::vector<std::string> LinesWith(std::initializer_list<std::string_view> texts) {
        std::vector<std::string> out;
        for (const std::string& line : Console().lines)
            for (std::string_view text : texts)
                if (line.find(text) != std::string::npos) {
                    out.push_back(line);
                    break;
                }
        return out;
    }
    /// Sets the flag when the event raises its completion (its flow has completed).
    static void WatchCompletion(GameCore::Event& event, bool& completed) {
        struct Watch : gamecore::Object {
            bool* completed = nullptr;
            void On(const std::shared_ptr<GameCore::Event>&, const std::shared_ptr<GameCore::EventCompletedArgs>&) { *completed = true; }
        };
        auto watch = std::make_shared<Watch>();
        watch->completed = &completed;
        event.add_Completed<&Watch::On>(watch);  // the event keeps the watch
    }
    /// The state graph's trace lines: its changes of state and its completion.
    static std::vector<std::string> GraphTrace(const char* graph) {
        return LinesWith({gamecore::Format("Stategraph {0} ", graph)});
    }
    static std::string Moved(const char* graph, const char* from, const char* to) {
        return gamecore::Format("CS: Stategraph {0} is transitioning from {1} to {2}", graph, from, to);
    }
    static std::string Complete(const char* graph) { return gamecore::Format("CS: Stategraph {0} is complete", graph); }
};

}  // namespace gamecore::testing
