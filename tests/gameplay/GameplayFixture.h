#pragma once
// A fresh module and world per case with an engine object, a world loaded from scenario
// JSON, and the event flows and scoring methods that the tests register with the activator.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "bus/Activator.h"
#include "engine/events/InternalEventRepository.h"
#include "engine/events/InternalManager.h"
#include "gameplay/Engine.h"
#include "gameplay/Event.h"
#include "gameplay/GameplayState.h"
#include "gameplay/Manager.h"
#include "runtime/Runtime.h"
#include "scenario/Scenario.h"
#include "scoring/NullScoringMethod.h"
#include "workflow/WorkflowFixture.h"
#include "world/Clock.h"
#include "world/Gameplay.h"

namespace gamecore::testing {

/// An event flow whose body is the element the test gives it (by default one that closes
/// at once).
class TestFlow : public GameCore::Workflow::Mode {
public:
    GC_CLASS_NAME("Tests.TestFlow")
    static inline ElementPtr body;
    ElementPtr CreateBody() override { return body ? body : MakeProbe("TestFlowBody"); }
};

/// Null scoring that names a result document, so its events register a listener.
class NamedScoring : public GameCore::Scoring::NullScoringMethod {
public:
    GC_CLASS_NAME("Tests.NamedScoring")
    gamecore::NullableString get_ArbitratedPacketName() override { return std::string("RouteEventResult"); }
};

template <typename C>
gamecore::ObjectPtr ConstructTest(gamecore::BinaryReader*) {
    return std::make_shared<C>();
}

/// The record of an event (by default "events.test") over the shared layout, whose flow,
/// scoring method and routing method are the given class names; more attributes can follow
/// as JSON.
inline nlohmann::json EventRecord(const std::string& flow, const std::string& scoring, const std::string& extra = "",
                                  const std::string& key = "events.test", const std::string& routing = "Tests.NoSuchRouting") {
    return nlohmann::json::parse(R"({"records": [ { "key": ")" + key + R"(", "attributes": [
            { "key": "0x8b0aa26b", "type": "stringkey", "value": ")" + flow + R"(" },
            { "key": "0x42791b7f", "type": "stringkey", "value": ")" + scoring + R"(" },
            { "key": "0x1de898a0", "type": "stringkey", "value": ")" + routing + R"(" },
            { "key": "0x7668d5a9", "type": "key", "value": "layouts.test" },
            { "key": "0xcda0569d", "type": "uint32", "value": 1001 })" + extra + R"(
        ] } ]})");
}

/// The layout every test event names, with its start location.
inline nlohmann::json LayoutRecords() {
    return nlohmann::json::parse(R"({"records": [
        { "key": "layouts.test", "attributes": [ { "key": "0xebcdc4ee", "type": "key", "value": "locations.start" } ] },
        { "key": "locations.start", "attributes": [ { "key": "0x9f743a0e", "type": "vector", "value": [10.0, 1.0, 20.0] } ] }
    ]})");
}

struct GameplayTest : WorkflowTest {
    std::shared_ptr<GameCore::Engine> engine;
    gchost::HostInternalManager* hostManager = nullptr;
    gchost::HostEventRepository* hostRepository = nullptr;

    void SetUp() override {
        WorkflowTest::SetUp();
        TestFlow::body = nullptr;
        GameCore::Activator::Register<TestFlow, GameCore::Workflow::Mode, GameCore::Workflow::WorkflowElement>(&ConstructTest<TestFlow>);
        GameCore::Activator::Register<NamedScoring, GameCore::IScoringMethod>(&ConstructTest<NamedScoring>);
        hostManager = World().objects.MakePermanent<gchost::HostInternalManager>();
        hostRepository = World().objects.MakePermanent<gchost::HostEventRepository>();
        engine = GameCore::Engine::Create(GameCore::InternalEventRepository::FromPointer(hostRepository),
                                          GameCore::InternalManager::FromPointer(hostManager));
        GameCore::Engine::SetGameFlowFactory(nullptr);  // an empty game flow, out of the tests' way
        engine->Ready();
        Load(LayoutRecords());
    }
    void TearDown() override {
        TestFlow::body = nullptr;
        engine = nullptr;
        WorkflowTest::TearDown();
    }

    static void Load(const nlohmann::json& document) { gchost::LoadScenario(document); }
    static uint32_t Key(const char* name) { return gchost::Hash32(name); }

    /// An event over an engine-side event of its own, so that tests of what events hold may
    /// hold events of several kinds side by side: the engine is made to hand out a new
    /// current event, and the module to forget which event holds the one before (the module
    /// refuses an event while another holds the engine's; EventTest tests that with
    /// Event::Create itself).
    std::shared_ptr<GameCore::Event> CreateEvent(int64_t session = 77, const char* key = "events.test") {
        World().gameplay.currentEvent = nullptr;
        gamecore::Gameplay().engineEventHolder = {};
        return GameCore::Event::Create(engine->get_Manager(), session, Key(key), GameCore::ConnectionSupport::kConnectionOffline);
    }
    void Frame(float dt = 0.1f) {
        gchost::AdvanceClock(dt);
        engine->Update(dt);
    }
    /// The engine-side event the manager handed out (the one the event was made over).
    static gchost::HostInternalEvent& EngineEvent() { return *World().gameplay.events.at(0); }
};

}  // namespace gamecore::testing
