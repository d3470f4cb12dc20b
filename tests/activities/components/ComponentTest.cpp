// The component bases: what they carry, how a one-shot component ends, and a component
// whose event is missing failing cleanly.

#include "activities/components/Component.h"
#include "activities/components/ComponentFixture.h"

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

}  // namespace
}  // namespace gamecore::testing
