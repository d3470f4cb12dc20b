// The course steps: barrier splines, the track layout described and resolved, and the
// world-level switches around them.

#include <nlohmann/json.hpp>

#include "activities/components/ComponentFixture.h"
#include "activities/components/Course.h"
#include "activities/components/EnableLoadingScreen.h"
#include "activities/components/Route.h"
#include "gameplay/RoutePoint.h"

namespace gamecore::testing {
namespace {

namespace C = GameCore::Activities::Components;
namespace E = GameCore::Activities::Event::Components;
using Call = std::tuple<std::string, bool, bool>;  // name, enable, flag

// Flattens the host's recorded barrier calls into tuples so that a test can compare the whole
// sequence at once, order included. The host's list is only read here, not cleared, so a second
// call in one test would return the earlier calls again.
std::vector<Call> BarrierCalls() {
    std::vector<Call> calls;
    for (const auto& call : gchost::TheWorld().moving.props.calls) calls.emplace_back(call.name, call.enable, call.flag);
    return calls;
}

// The spline name takes the magnitude of the stored index and the flag takes its sign, so -5
// becomes BARRIER_SPLINE_5 with the flag set. The last value is the smallest int32, whose
// magnitude 2147483648 does not fit an int32, so the name has to come from a wider or unsigned
// value. Zero counts as not negative.
TEST_F(ComponentTest, EventBarriersNameTheSplineByTheIndexMagnitudeAndFlagNegativeOnes) {
    MakeEvent("", R"(, { "key": "0xe244f26b", "type": "word", "values": [3, -5, 0, -2147483648] })");
    // Both steps share one sequence, so all four enabling calls come before the disabling ones.
    // The disabling step passes false as the flag even for the negative indexes.
    RunAlone({std::make_shared<E::EventBarriers>(event, true), std::make_shared<E::EventBarriers>(event, false)});
    EXPECT_EQ(BarrierCalls(), (std::vector<Call>{{"BARRIER_SPLINE_3", true, false},
                                                 {"BARRIER_SPLINE_5", true, true},
                                                 {"BARRIER_SPLINE_0", true, false},
                                                 {"BARRIER_SPLINE_2147483648", true, true},
                                                 {"BARRIER_SPLINE_3", false, false},
                                                 {"BARRIER_SPLINE_5", false, false},
                                                 {"BARRIER_SPLINE_0", false, false},
                                                 {"BARRIER_SPLINE_2147483648", false, false}}));
}

// A course with deliberate gaps: cp.2 has no position attribute (0x9f743a0e), and only cp.1 and
// cp.2 carry the float 0x5a6a57c6. The tests below count on exactly one missing position.
struct TrackLayoutTest : ComponentTest {
    void SetUp() override {
        ComponentTest::SetUp();
        Load(nlohmann::json::parse(R"({"records": [
            { "key": "cp.0", "attributes": [ { "key": "0x9f743a0e", "type": "vector", "value": [1, 2, 3] } ] },
            { "key": "cp.1", "attributes": [ { "key": "0x9f743a0e", "type": "vector", "value": [4, 5, 6] },
                                             { "key": "0x5a6a57c6", "type": "float", "value": 1.5707963 } ] },
            { "key": "cp.2", "attributes": [ { "key": "0x5a6a57c6", "type": "float", "value": 0.5 } ] },
            { "key": "finish", "attributes": [ { "key": "0x9f743a0e", "type": "vector", "value": [7, 8, 9] } ] },
            { "key": "alt.0", "attributes": [ { "key": "0x9f743a0e", "type": "vector", "value": [-1, -2, -3] } ] }
        ]})"));
        // The event's value 2 is the lap count expected in the layout. The layout record lists
        // three checkpoints, one finish and one alternate, and the expected point indexes below
        // follow from those numbers.
        MakeEvent(R"(, { "key": "0x0ebdc165", "type": "int32", "value": 2 })",
                  R"(, { "key": "0x18c1a5e6", "type": "key", "values": ["cp.0", "cp.1", "cp.2"] },
                     { "key": "0x9bcabfef", "type": "key", "value": "finish" },
                     { "key": "0x7b6d296e", "type": "key", "values": ["alt.0"] })");
    }
    /// The indexes of the journal's calls of one engine function, in order.
    static std::vector<std::string> IndexesOf(const char* function) {
        std::vector<std::string> out;
        for (const auto& entry : Journal().Matching(function)) {
            const std::string& a = entry.arguments;
            // Cuts out the second argument, the text between the first two separators. For "p, 3,
            // x" first is 1 and the next separator is at 4, so one character is taken from
            // position 3, giving "3". With exactly two arguments the length overshoots and substr
            // stops at the end of the text. Every matched entry needs at least two arguments.
            const size_t first = a.find(", ");
            out.push_back(a.substr(first + 2, a.find(", ", first + 2) - first - 2));
        }
        return out;
    }
};

// Path points share one running index: the start is 0, the checkpoints are 1 to 3 and the finish
// is 4. Alternates are numbered separately, again from 0.
TEST_F(TrackLayoutTest, FinalizeDescribesStartCheckpointsFinishAndAlternatesThenResolves) {
    event->AddLaps(3);  // the layout takes the stored lap count
    // IndexesOf and the barrier count read the journal, so it has to be recording before the steps
    // run.
    Journal().enabled = true;
    RunAlone({std::make_shared<E::FinalizeTrackLayout>(event), std::make_shared<E::EventBarriers>(event, true)});
    EXPECT_EQ(IndexesOf("TrackLayoutData__AddPathPoint"), (std::vector<std::string>{"0", "1", "2", "3", "4"}));
    EXPECT_EQ(IndexesOf("TrackLayoutData__AddAlternatePoint"), (std::vector<std::string>{"0"}));
    EXPECT_EQ(Journal().Count("World__EnableBarrier"), 0u) << "a layout without barriers touches none";

    const gchost::HostTrackLayout* layout = World().moving.layouts.active;
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->laps, 2);
    // An assertion that stops the test, because the next lines index the first resolve call.
    ASSERT_EQ(layout->resolveCalls.size(), 1u);
    EXPECT_FALSE(layout->resolveCalls[0].first);
    EXPECT_EQ(layout->resolveCalls[0].value, -1);
    EXPECT_FALSE(layout->resolveCalls[0].second);
    // Simulation coordinates of (x, y, z) are (-x, z, y); the start location is (10, 1, 20).
    ASSERT_GE(layout->lap.points.size(), 5u);
    const std::vector<std::array<float, 3>> expected = {{-10, 20, 1}, {-1, 3, 2}, {-4, 6, 5}, {0, 0, 0}, {-7, 9, 8}};
    // The point at each index is compared with its converted position: cp.0 at (1, 2, 3) is
    // expected as (-1, 3, 2). The missing position of cp.2 becomes the origin, and since floats
    // compare by value, a negated zero on the first axis still equals 0.
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        for (size_t axis = 0; axis < 3; ++axis) EXPECT_EQ(layout->lap.points[i][axis], expected[i][axis]);
    }
    EXPECT_EQ(Console().Count("has no attribute 0x9f743a0e[0]; zero is used"), 1u) << "cp.2 has no position";

    // The layout pointer was taken before the clean-up and is read after it, so the host has to
    // keep the object and only reset its state.
    RunAlone(std::make_shared<E::CleanupTrackLayout>(event));
    EXPECT_EQ(layout->resets, 1);
    EXPECT_FALSE(layout->resolved);
}

TEST_F(TrackLayoutTest, TheRouteIsTheCheckpointsThenTheFinishLineAppendedEachRun) {
    // Reads the route afresh at every call, so the same helper shows it after each run.
    auto keys = [&] {
        std::vector<uint32_t> out;
        for (const auto& point : event->get_Route()) out.push_back(point->get_Key());
        return out;
    };
    // Neither the start location nor the alternate belongs to the route, although both are part of
    // the track layout.
    const std::vector<uint32_t> course = {Key("cp.0"), Key("cp.1"), Key("cp.2"), Key("finish")};
    RunAlone(std::make_shared<E::PlaceRoute>(event));
    EXPECT_EQ(keys(), course);
    // A second run appends the same four points again, 4 + 4 = 8, so a flow that wants a fresh
    // route has to run the clean-up first.
    RunAlone(std::make_shared<E::PlaceRoute>(event));
    EXPECT_EQ(keys().size(), 8u) << "nothing is cleared first";
    // The second clean-up meets an already empty route and must leave it empty without failing.
    RunAlone({std::make_shared<E::CleanupRoute>(event), std::make_shared<E::CleanupRoute>(event)});
    EXPECT_TRUE(event->get_Route().empty());
}

TEST_F(ComponentTest, WorldSwitchesMakeTheirOneCallAndCloseInTheSameRun) {
    MakeEvent();
    // Switched on only after the event is made, because the whole journal is compared below and
    // calls from the event's creation would not belong in it.
    Journal().enabled = true;
    RunAlone({std::make_shared<C::EnableLoadingScreen>(true), C::ResolveBarriers::CreateDefault(), C::CommitAllAssets::CreateDefault(),
              std::make_shared<E::EnableMinimapTrackLayout>(event, true), std::make_shared<E::EnableMinimapTrackLayout>(event, false),
              C::ResetBarriers::CreateDefault(), std::make_shared<C::EnableLoadingScreen>(false)});
    // Seven steps give eight calls, since CommitAllAssets commits the vehicle rendering assets and
    // then the audio. Comparing the full list also proves that no step makes an extra call.
    std::vector<std::string> calls;
    for (const auto& entry : Journal().entries) calls.push_back(entry.name + "(" + entry.arguments + ")");
    EXPECT_EQ(calls, (std::vector<std::string>{"GameCore__LoadingMonitor__EnableLoadingScreen__250(1)",
                                               "GameCore__TrackLayout__ResolveBarriers__377()",
                                               "GameCore__Vehicle__CommitRenderingAssets__411()",
                                               "GameCore__Audio__CommitAssets__11()",
                                               "GameCore__Hud__EnableMinimapTrackLayout__87(1)",
                                               "GameCore__Hud__EnableMinimapTrackLayout__87(0)",
                                               "GameCore__TrackLayout__ResetBarriers__376()",
                                               "GameCore__LoadingMonitor__EnableLoadingScreen__250(0)"}));
    // Each executing line is followed directly by its closing line, which shows that these steps
    // do not wait. CommitAllAssets is traced under its bare name, the loading screen step under
    // its full class name.
    EXPECT_EQ(LinesWith({"CommitAllAssets", "LoadingScreen"}),
              (std::vector<std::string>{"CS: Executing activity GameCore.Activities.Components.EnableLoadingScreen",
                                        "CS: Closing activity GameCore.Activities.Components.EnableLoadingScreen",
                                        "CS: Executing activity CommitAllAssets", "CS: Closing activity CommitAllAssets",
                                        "CS: Executing activity GameCore.Activities.Components.EnableLoadingScreen",
                                        "CS: Closing activity GameCore.Activities.Components.EnableLoadingScreen"}));
}

}  // namespace
}  // namespace gamecore::testing
