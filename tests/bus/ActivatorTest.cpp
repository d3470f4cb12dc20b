/*
 * Checks the registry that turns a class id, the hash of a full name, into a new object through a
 * registered handler. A creation names the kind it wants: the class's registered kinds are
 * compared first, then the handler runs, then its result is tested against that kind. The tests
 * observe these steps from outside, by the returned object, by how far the reader has moved and by
 * how many widgets have been built. That last count is static, so the fixture resets it before
 * each test. Message handlers come from the module's entry, while the test classes are registered
 * by the tests that use them.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "activities/components/ScriptActions.h"
#include "bus/Activator.h"
#include "bus/messages/LocalMessages.h"
#include "bus/messages/OnRespawn.h"
#include "bus/messages/TriggerMessages.h"
#include "core/Hash.h"
#include "support/ModuleFixture.h"
#include "surface/Entry.h"

namespace gamecore {
namespace {

using GameCore::Activator;
using namespace GameCore::Messages;

uint32_t Id(const std::string& name) { return GameCore::Hash::Hash32(name); }

// An activatable class of another kind than the messages, with a counting constructor.
struct IWidgetKind {
    GC_INTERFACE_NAME("Tests.IWidgetKind")
    virtual ~IWidgetKind() = default;
};
struct Widget final : Object, IWidgetKind {
    GC_CLASS_NAME("Tests.Widget")
    static inline int built = 0;
    // Counted in the constructor, so the tests can tell a handler that never ran from one whose
    // result was thrown away; both give null.
    Widget() { ++built; }
    static ObjectPtr Make(BinaryReader*) { return std::make_shared<Widget>(); }
};
// A handler for a different class, used to try to replace the widget's own. It ignores the reader
// and gives a respawn with zeros, which would be easy to tell from a widget.
ObjectPtr MakeRespawn(BinaryReader*) { return std::make_shared<OnRespawn>(0, 0); }

struct ActivatorTest : testing::ModuleTest {
    void SetUp() override {
        testing::ModuleTest::SetUp();
        Widget::built = 0;
    }
};

std::array<uint8_t, 12> TriggerPayload() {  // trigger key 7, persona id 42
    // Little-endian: four bytes of key, then eight bytes of persona id, 12 in all.
    return {7, 0, 0, 0, 42, 0, 0, 0, 0, 0, 0, 0};
}

TEST_F(ActivatorTest, TriggerReadersBuildTheirOwnClassFromTheSamePayload) {
    auto payload = TriggerPayload();
    // Each creation gets a reader of its own, because reading moves the position: after the first
    // it stands at 12, the end of the payload.
    BinaryReader exitReader(payload);
    auto exit = std::dynamic_pointer_cast<OnTriggerExit>(Activator::CreateMessage(Id(OnTriggerExit::kFullName), &exitReader));
    ASSERT_TRUE(exit);
    EXPECT_EQ(exit->get_TriggerKey(), 7u);
    EXPECT_EQ(exit->get_PersonaId(), 42);
    EXPECT_EQ(exitReader.Position(), 12u);

    BinaryReader enterReader(payload);
    auto enter = std::dynamic_pointer_cast<OnTriggerEnter>(Activator::CreateMessage(Id(OnTriggerEnter::kFullName), &enterReader));
    ASSERT_TRUE(enter);
    EXPECT_EQ(enter->get_TriggerKey(), 7u);
    EXPECT_EQ(enter->get_PersonaId(), 42);
}

TEST_F(ActivatorTest, IdsWithoutAMessageReaderGiveNullAndReadNothing) {
    auto payload = TriggerPayload();
    // The first name belongs to no class, while the other two are real message classes without a
    // reader. Both cases must give null and leave the position at 0.
    for (const char* name : {"Tests.NothingHere", OnEnterEvent::kFullName, OnEnterWorld::kFullName}) {
        SCOPED_TRACE(name);
        BinaryReader reader(payload);
        EXPECT_EQ(Activator::CreateMessage(Id(name), &reader), nullptr);
        EXPECT_EQ(reader.Position(), 0u);
    }
}

TEST_F(ActivatorTest, BeforeTheEntryRunsEveryCreationGivesNull) {
    InitializeModuleState();  // static initialisation only
    auto payload = TriggerPayload();
    BinaryReader reader(payload);
    EXPECT_EQ(Activator::CreateMessage(Id(OnTriggerEnter::kFullName), &reader), nullptr);
    EXPECT_EQ(Activator::Find(Id(OnRespawn::kFullName)), nullptr);
    // The same lookup that gave null now succeeds, so the entry is what fills the registry.
    GameCore::Entry::Initialize({});
    EXPECT_NE(Activator::Find(Id(OnRespawn::kFullName)), nullptr);
}

TEST_F(ActivatorTest, TheScriptActionsAreBuiltNewAsTheirOwnLevelsActionsOnly) {
    namespace Entrant = GameCore::ScriptAction::Entrant;
    namespace Event = GameCore::ScriptAction::Event;
    const uint32_t rhino = Id("GameCore.ScriptAction.Entrant.SpawnRhino");
    const uint32_t roadblock = Id("GameCore.ScriptAction.Event.SpawnRoadblock");
    auto first = Activator::CreateInstance<Entrant::IScriptAction>(rhino);
    EXPECT_NE(std::dynamic_pointer_cast<Entrant::SpawnRhino>(first), nullptr);
    // The first object is still held while the second is made, so the two addresses cannot
    // coincide by reuse.
    EXPECT_NE(Activator::CreateInstance<Entrant::IScriptAction>(rhino), first);  // a new object each time
    auto block = std::dynamic_pointer_cast<Event::SpawnRoadblock>(Activator::CreateInstance<Event::IScriptAction>(roadblock));
    ASSERT_NE(block, nullptr);
    EXPECT_FALSE(block->get_Done());
    // Each is an action of its own level only.
    EXPECT_EQ(Activator::CreateInstance<Event::IScriptAction>(rhino), nullptr);
    EXPECT_EQ(Activator::CreateInstance<Entrant::IScriptAction>(roadblock), nullptr);
}

TEST_F(ActivatorTest, TheFirstRegistrationOfAnIdWins) {
    // The respawn's id was registered by the entry, so this widget handler is ignored. The next
    // line is the first registration for the widget and takes effect.
    Activator::Register(Id(OnRespawn::kFullName), &Widget::Make, {Activator::KindOf<GameCore::Message>()});
    Activator::Register<Widget, IWidgetKind>(&Widget::Make);
    Activator::Register<Widget>(&MakeRespawn);  // ignored: Widget is registered already
    // The first eight bytes hold the persona id 5 and the next eight the respawn point 9. Getting
    // both back shows that the respawn's own reader ran.
    std::array<uint8_t, 16> payload{5, 0, 0, 0, 0, 0, 0, 0, 9};
    BinaryReader reader(payload);
    auto respawn = std::dynamic_pointer_cast<OnRespawn>(Activator::CreateMessage(Id(OnRespawn::kFullName), &reader));
    ASSERT_TRUE(respawn);
    EXPECT_EQ(respawn->get_PersonaId(), 5);
    EXPECT_EQ(respawn->get_RespawnPoint(), 9);
    EXPECT_TRUE(Activator::CreateInstance<Widget>(Id(Widget::kFullName)));
    // One widget from the creation just above; the handler offered for the respawn's id never ran.
    EXPECT_EQ(Widget::built, 1);
}

TEST_F(ActivatorTest, TheRequestedKindIsTestedBeforeTheHandlerRuns) {
    Activator::Register<Widget, IWidgetKind>(&Widget::Make);
    const uint32_t widget = Id(Widget::kFullName);
    auto payload = TriggerPayload();
    BinaryReader reader(payload);

    // A network kind naming a class of another kind runs no constructor.
    EXPECT_EQ(Activator::CreateMessage(widget, &reader), nullptr);
    EXPECT_EQ(Widget::built, 0);
    // A message class named where another kind is expected: null, nothing read.
    EXPECT_EQ(Activator::CreateInstance<Widget>(Id(OnTriggerEnter::kFullName), &reader), nullptr);
    // No reader is passed, which a message handler answers with an error. Getting null instead
    // shows that the kind was refused before the handler was called.
    EXPECT_EQ(Activator::CreateInstance<IWidgetKind>(Id(OnRespawn::kFullName)), nullptr);
    EXPECT_EQ(reader.Position(), 0u);

    // Each kind the class was registered with builds a new object.
    auto first = Activator::CreateInstance<Widget>(widget);
    auto second = Activator::CreateInstance<IWidgetKind>(widget);
    ASSERT_TRUE(first);
    ASSERT_NE(second, nullptr);
    // Both pointers are brought to the interface type first, since a widget's interface part need
    // not start at the same address as the widget.
    EXPECT_NE(static_cast<IWidgetKind*>(first.get()), second.get());
    EXPECT_EQ(Widget::built, 2);
    // By name, as the data and the host name classes.
    EXPECT_TRUE(Activator::CreateInstance<Widget>(gamecore::NullableString("Tests.Widget")));
    EXPECT_THROW(Activator::CreateInstance<Widget>(gamecore::NullableString()), NullReferenceError);
    // A class registered without kinds is never built.
    Activator::Register(NullableString("Tests.Kindless"), &Widget::Make);
    EXPECT_EQ(Activator::CreateInstance<Widget>(Id("Tests.Kindless")), nullptr);
    // Two by id and one by name make 3; the class without kinds added none.
    EXPECT_EQ(Widget::built, 3);
}

TEST_F(ActivatorTest, AResultOfAnotherKindIsDropped) {
    // Registered as a message but building a widget, so it passes the test of kinds. The count of
    // 1 below shows that the handler ran and that its result was refused afterwards.
    Activator::Register(NullableString("Tests.Liar"), &Widget::Make, {Activator::KindOf<GameCore::Message>()});
    auto payload = TriggerPayload();
    BinaryReader reader(payload);
    EXPECT_EQ(Activator::CreateMessage(Id("Tests.Liar"), &reader), nullptr);
    EXPECT_EQ(Widget::built, 1);
}

TEST_F(ActivatorTest, HandlerErrorsReachTheCaller) {
    // A message handler without a reader.
    EXPECT_THROW(Activator::CreateInstance<GameCore::Message>(Id(OnTriggerEnter::kFullName)), ArgumentNullError);
    EXPECT_THROW(Activator::CreateMessage(Id(OnRespawn::kFullName), nullptr), ArgumentNullError);
    // A payload shorter than its fields.
    std::array<uint8_t, 11> shortPayload{};
    BinaryReader reader(shortPayload);
    EXPECT_THROW(Activator::CreateMessage(Id(OnTriggerExit::kFullName), &reader), EndOfStreamError);
    EXPECT_NE(Activator::Find(Id(OnTriggerExit::kFullName)), nullptr) << "the registry is unchanged";
    // A null handler is refused before anything is stored, so the id stays unknown.
    EXPECT_THROW(Activator::Register(Id("Tests.Null"), nullptr), ArgumentNullError);
    EXPECT_EQ(Activator::Find(Id("Tests.Null")), nullptr);
}

}  // namespace
}  // namespace gamecore
