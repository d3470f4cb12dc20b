// The component bases: what they carry, how a one-shot component ends, and a component
// whose event is missing failing cleanly.

#include <functional>

#include <nlohmann/json.hpp>

#include "activities/components/Component.h"
#include "activities/components/ComponentFixture.h"
#include "activities/components/Course.h"
#include "activities/components/EntrantSetup.h"
#include "activities/components/ScriptActions.h"
#include "activities/components/ScriptTriggers.h"
#include "core/EngineCounts.h"
#include "engine/world/Gameplay.h"
#include "support/EngineOverride.h"

namespace gamecore::testing {
namespace {

/// Touches its event (and entrant) when it runs; ends at once.
class EventLeaf : public GameCore::Activities::Event::Component {
public:
    GC_CLASS_NAME("Tests.EventLeaf")
    using Component::Component;
    void Execute(const ContextPtr&) override { Trace("session {0}", RequireEvent()->get_EventSessionId()); }
};

class EntrantLeaf : public GameCore::Activities::Entrant::Component {
public:
    GC_CLASS_NAME("Tests.EntrantLeaf")
    using Component::Component;
    void Execute(const ContextPtr&) override { Trace("persona {0}", RequireEntrant()->get_PersonaId()); }
};

TEST_F(ComponentTest, AOneShotComponentExecutesAndClosesInTheSameRun) {
    MakeEvent();
    auto entrant = Enter(gchost::OpponentKind::RemoteHuman, 5);
    auto eventLeaf = std::make_shared<EventLeaf>(event);
    auto entrantLeaf = std::make_shared<EntrantLeaf>(event, entrant);
    EXPECT_EQ(eventLeaf->get_Event(), event);
    EXPECT_EQ(entrantLeaf->get_Event(), event);
    EXPECT_EQ(entrantLeaf->get_Entrant(), entrant);

    RunAlone(eventLeaf);
    RunAlone(entrantLeaf);
    const std::vector<std::string> expected = {
        "CS: Executing activity Tests.EventLeaf", "session 77", "CS: Closing activity Tests.EventLeaf",
        "CS: Executing activity Tests.EntrantLeaf", "persona 5", "CS: Closing activity Tests.EntrantLeaf",
    };
    EXPECT_EQ(LinesWith({"Leaf", "session", "persona"}), expected);
    EXPECT_EQ(Console().Count("Workflow Instance Completed"), 2u);
}

TEST_F(ComponentTest, AComponentWithoutItsEventOrEntrantFaultsWithoutClosing) {
    MakeEvent();
    auto gone = std::make_shared<EventLeaf>(std::make_shared<GameCore::Event>());  // its event is dropped at once
    EXPECT_EQ(gone->get_Event(), nullptr);
    RunAlone(gone);
    RunAlone(std::make_shared<EntrantLeaf>(event, nullptr));
    EXPECT_EQ(LinesWith({"Faulted activity Tests.", "Closing activity Tests."}),
              (std::vector<std::string>{"CS: Faulted activity Tests.EventLeaf: System.NullReferenceException: Tests.EventLeaf: no event",
                                        "CS: Faulted activity Tests.EntrantLeaf: System.NullReferenceException: Tests.EntrantLeaf: no entrant"}));
}

// The loops that ask the engine for a list's length before each entry take at most the cap
// of entries. A list of exactly that length is taken whole, and the trace that says entries
// were left behind is not written.
TEST_F(ComponentTest, ListsOfExactlyTheCapsLengthAreTakenWholeWithoutTheCapTrace) {
    const size_t cap = kEngineCountCap;
    auto repeated = [cap](const std::string& value) {
        std::string list;
        for (size_t i = 0; i < cap; ++i) list += (i == 0 ? "" : ", ") + value;
        return list;
    };
    // "cap.point" is a roadblock spawn point and of neither script-trigger class.
    Load(nlohmann::json::parse(R"({"records": [ { "key": "0x3bab94e3" }, { "key": "cap.point", "parent": "0x3bab94e3" },
        { "key": "cap.trigger", "attributes": [ { "key": "0x10ecbe24", "type": "key", "values": [)" +
                               repeated("\"cap.point\"") + "] } ] } ]}"));
    MakeEvent(R"(, { "key": "0x916e0e78", "type": "key", "values": [)" + repeated("\"cap.point\"") +
                  R"(] }, { "key": "0xf22c5177", "type": "text", "values": [)" + repeated("\"Speedo\"") + "] }",
              R"(, { "key": "0xe244f26b", "type": "word", "values": [)" + repeated("1") + "] }");
    auto player = Enter(gchost::OpponentKind::LocalHuman, 1);
    const struct {
        const char* what;
        std::function<size_t()> run;  // the entries taken
    } cases[] = {
        {"HUD gadgets",
         [&] {
             RunAlone(std::make_shared<GameCore::Activities::Entrant::Components::EnableHud>(event, player, ::HudToggle::Enable));
             return World().session.huds.back()->gadgetCalls.size();
         }},
        {"barrier records",
         [&] {
             RunAlone(std::make_shared<GameCore::Activities::Event::Components::EventBarriers>(event, true));
             return gchost::TheWorld().moving.props.calls.size();
         }},
        {"script triggers",
         [&] {
             EngineOverride counting;  // each entry is asked for its class once: none is a trigger
             auto& derived = engine::GameCore__InternalCollection__IsDerivedFrom__131;
             counting.AnswerWithFakes(derived);
             FakeOf<decltype(derived)>::calls = 0;
             GameCore::Activities::Event::Components::ScriptTriggerListener listener(event, GameCore::Ports::get_Gameplay());
             return static_cast<size_t>(FakeOf<decltype(derived)>::calls);
         }},
        {"spawn points",
         [&] {
             GameCore::Data::Collection trigger(Key("cap.trigger"));
             GameCore::ScriptAction::Event::SpawnRoadblock().Execute(event, trigger);
             return World().services.police.roadblocks.size();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Console().Clear();
        EXPECT_EQ(c.run(), cap);
        EXPECT_EQ(Console().Count("stopped after"), 0u);
    }
}

}  // namespace
}  // namespace gamecore::testing
