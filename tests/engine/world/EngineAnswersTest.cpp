// What crosses to and from the engine for Booleans: an answer is read from its low byte,
// nonzero meaning true, in every facade; an argument has the width its class gives it.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "engine/events/InternalEvent.h"
#include "engine/events/XmlParser.h"
#include "engine/world/Cops.h"
#include "types/Vector3.h"
#include "engine/world/Vehicle.h"
#include "net/Arbitration.h"
#include "net/EntrantLivePacket.h"
#include "support/EngineOverride.h"
#include "support/ModuleFixture.h"

namespace gamecore {
namespace {

struct EngineAnswersTest : testing::ModuleTest {};

using testing::FakeOf;

// Several engine functions are replaced by fakes with a set answer, and the facades' Boolean reads
// are checked against one table of answers.
TEST_F(EngineAnswersTest, ABooleanAnswerIsItsLowByteNonzeroMeaningTrue) {
    testing::EngineOverride engine;
    auto& pursuit = engine::GameCore__Cops__IsPursuitActive__32;
    auto& loading = engine::GameCore__Vehicle__IsLoading__387;
    auto& arbitrate = engine::GameCore__InternalEvent__Arbitrate__143;
    auto& child = engine::GameCore__XmlParser__FirstChild__424;
    auto& equal = engine::GameCore__Math__Vector3__EqualTo__532;
    auto& isLocal = engine::Interop__EntrantLivePacket__IsLocal__600;  // a 32-bit answer
    engine.AnswerWithFakes(pursuit, loading, arbitrate, child, equal, isLocal);

    // Only its address is used, as an engine pointer that is not null. The fakes answer without an
    // engine object behind it.
    int storage = 0;
    auto vehicle = GameCore::Vehicle::FromPointer(&storage);
    auto event = GameCore::InternalEvent::FromPointer(&storage);
    auto parser = GameCore::XmlParser::FromPointer(&storage);
    auto vector = GameCore::Math::Vector3::FromPointer(&storage);
    auto line = Interop::EntrantLivePacket::FromPointer(&storage);
    // Pairs a name for the failure message with a read through the facade, so reads with different
    // receivers and arguments can run in one loop.
    const std::vector<std::pair<const char*, std::function<bool()>>> reads{
        {"Cops.IsPursuitActive", [] { return GameCore::Cops::IsPursuitActive(); }},
        {"Vehicle.IsLoading", [&] { return vehicle->IsLoading(); }},
        {"InternalEvent.Arbitrate", [&] { return event->Arbitrate<GameCore::Arbitration::Packet>(7, nullptr); }},
        {"XmlParser.FirstChild", [&] { return parser->FirstChild(); }},
        {"Vector3.EqualTo", [&] { return vector->EqualTo(vector); }},
        {"EntrantLivePacket.IsLocal", [&] { return line->get_IsLocal(); }},
    };
    struct Case {
        // Wider than the engine's answers, so one table can hold values that set bits above the
        // low byte, such as 0x102.
        long long answer;
        bool expected;
    };
    // A byte answer carries no higher bits; the 32-bit answer keeps them, and only its low
    // byte counts.
    const Case cases[] = {{0, false}, {1, true}, {2, true}, {0x80, true}, {0xFE, true}, {0x100, false}, {0x102, true}};
    // 0x100 has a low byte of 0 and reads as false, although the 32-bit word is not zero. 0x102
    // has a low byte of 2 and reads as true. Testing the whole word would fail the first, and
    // comparing with 1 would fail the second.
    for (const Case& c : cases) {
        // A fake belongs to a slot type, not to a single slot, so slots of one signature share the
        // answer. FirstChild has no line here and depends on that sharing; a slot with a signature
        // of its own needs its own line.
        FakeOf<decltype(pursuit)>::answer = c.answer;  // one fake serves every uint8_t() row
        FakeOf<decltype(loading)>::answer = c.answer;
        FakeOf<decltype(arbitrate)>::answer = c.answer;
        FakeOf<decltype(equal)>::answer = c.answer;
        FakeOf<decltype(isLocal)>::answer = c.answer;
        for (const auto& [name, read] : reads) EXPECT_EQ(read(), c.expected) << name << " answering " << c.answer;
    }
}

/// The byte width of parameter I of a slot's engine function.
template <size_t I, typename Slot>
constexpr size_t ParameterWidth(const Slot&) {
    return []<typename R, typename... A>(R (*)(A...)) { return sizeof(std::tuple_element_t<I, std::tuple<A...>>); }(
        typename Slot::Function{});
}

// Compares the declared parameter types of the engine functions with the expected widths. No
// engine call is made, so this guards the declarations: a Boolean declared with the wrong width
// changes what is passed across the boundary.
TEST_F(EngineAnswersTest, BooleanArgumentsHaveTheWidthTheirClassPasses) {
    struct Case {
        const char* name;
        // width is what the declaration gives, expected is what the class is meant to pass: 4
        // bytes for a 32-bit word or 1 for a single byte.
        size_t width, expected;
    };
    using namespace engine;
    // The template argument is the position of the Boolean in the engine function. It differs from
    // row to row, as with 5 for NavigatePlayerTo, where other parameters come first. Pointing it
    // at a neighbour would measure the wrong type.
    const Case cases[] = {
        // 0 or 1 in a 32-bit word
        {"EventInfo.SinglePlayer", ParameterWidth<1>(Interop__EventInfo__SinglePlayer__574), 4},
        {"EventInfo.MultiPlayer", ParameterWidth<1>(Interop__EventInfo__MultiPlayer__576), 4},
        {"EventInfo.PrivateMultiPlayer", ParameterWidth<1>(Interop__EventInfo__PrivateMultiPlayer__578), 4},
        {"EntrantLivePacket.IsLocal", ParameterWidth<1>(Interop__EntrantLivePacket__IsLocal__599), 4},
        {"EntrantArbitratedPacket.IsLocal", ParameterWidth<1>(Interop__EntrantArbitratedPacket__IsLocal__736), 4},
        {"EntrantArbitratedPacket.HasArbitrated", ParameterWidth<1>(Interop__EntrantArbitratedPacket__HasArbitrated__738), 4},
        {"Marshal.EnableGhosting", ParameterWidth<1>(GameCore__Marshal__EnableGhosting__53), 4},
        {"Marshal.EnableKeyboard", ParameterWidth<1>(GameCore__Marshal__EnableKeyboard__58), 4},
        {"LoadingMonitor.EnableLoadingScreen", ParameterWidth<0>(GameCore__LoadingMonitor__EnableLoadingScreen__250), 4},
        {"Hud.DisplayStandingsGadget", ParameterWidth<1>(GameCore__Hud__DisplayStandingsGadget__81), 4},
        {"Hud.EnableGadget", ParameterWidth<2>(GameCore__Hud__EnableGadget__84), 4},
        {"Hud.EnableMinimapTrackLayout", ParameterWidth<0>(GameCore__Hud__EnableMinimapTrackLayout__87), 4},
        {"TrackerEntity._visible", ParameterWidth<1>(Interop__TrackerEntity___visible__834), 4},
        // one byte
        {"Cops.AllowNewPursuitsAndCops", ParameterWidth<0>(GameCore__Cops__AllowNewPursuitsAndCops__33), 1},
        {"Cops.LaunchPursuit", ParameterWidth<1>(GameCore__Cops__LaunchPursuit__34), 1},
        {"Cops.CreateRoadblock", ParameterWidth<3>(GameCore__Cops__CreateRoadblock__40), 1},
        {"NavigateTo.NavigatePlayerTo", ParameterWidth<5>(GameCore__NavigateTo__NavigatePlayerTo__255), 1},
        {"TrackLayout.Resolve", ParameterWidth<4>(GameCore__TrackLayout__Resolve__369), 1},
        {"Vehicle.PinInPlace", ParameterWidth<1>(GameCore__Vehicle__PinInPlace__386), 1},
        {"World.EnableBarrier", ParameterWidth<1>(GameCore__World__EnableBarrier__416), 1},
        {"InternalOpponent.EnableCollisions", ParameterWidth<1>(GameCore__InternalOpponent__EnableCollisions__204), 1},
        {"BrillGC.LogEventEntered", ParameterWidth<1>(GameCore__BrillGC__LogEventEntered__450), 1},
        {"TeamEscapeLivePacket.IsTimerUrgent", ParameterWidth<1>(Interop__TeamEscapeLivePacket__IsTimerUrgent__642), 1},
        {"Accolades.HasLeveledUp", ParameterWidth<1>(Interop__Accolades__HasLeveledUp__669), 1},
    };
    // Uses an expectation that does not stop the test, so one run names all the rows that
    // disagree.
    for (const Case& c : cases) EXPECT_EQ(c.width, c.expected) << c.name;
}

}  // namespace
}  // namespace gamecore
