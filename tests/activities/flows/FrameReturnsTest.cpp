// Every frame returns, whatever the host does inside its engine calls. In the frame the game
// flow takes the enter-event message in, free roam's exit is under way while its listeners
// close (each unsubscription asks the engine for a hash); inside one of those calls the host
// makes an event of its own, which takes the engine's event, and maybe runs it for three
// frames. The game flow's own event is then refused and the game goes back to free roam
// while the free roam it left is still closing: that return waits for the exit, then
// happens, and no element runs in two contexts at once. Every call the host makes goes
// through the module's surface.
//
// A frame that ran away (two runs of one listener ending each other for ever) is stopped by
// the host here once it has run far more activities than any frame of a whole race, so that
// the test fails rather than hangs.

#include <cstdio>
#include <cstdlib>

#include "activities/flows/EventFlowsFixture.h"
#include "bus/messages/PursuitMessages.h"
#include "support/HostActs.h"
#include "workflow/WorkflowInstance.h"

namespace gamecore::testing {
namespace {

/// The host's side: its act inside the Nth engine call of a frame, and the activities the
/// frame has run.
struct ActingHost {
    /// Far more than a frame of a whole race runs (a few hundred at most).
    static constexpr uint64_t kMostActivities = 20000;

    static inline uint64_t calls = 0, activities = 0;
    static inline uint64_t actAt = 0;  // 0: no act
    static inline std::function<void()> act;
    static inline bool ranAway = false;

    static void OnCall() {
        if (++calls == actAt && act) {
            std::function<void()> action = std::move(act);
            action();
        }
        if (activities <= kMostActivities || ranAway) {
            if (activities > 4 * kMostActivities) {
                std::fprintf(stderr, "FrameReturnsTest: the frame ran %llu activities and could not be stopped\n",
                             static_cast<unsigned long long>(activities));
                std::abort();
            }
            return;
        }
        // The host ends the runaway: every workflow instance is stopped (a stopped run runs no
        // step again), and the test fails on `ranAway`.
        ranAway = true;
        const std::vector<std::shared_ptr<GameCore::Workflow::WorkflowInstance>> running = GameCore::Workflow::WorkflowInstance::Running();
        for (const auto& instance : running) instance->Stop();
    }
    static void OnLine(const std::string& line) {
        if (line.starts_with("CS: Executing activity")) ++activities;
    }
};

struct FrameReturnsTest : EventFlowsTest {
    void* engineHandle = nullptr;

    void SetUp() override {
        EventFlowsTest::SetUp();
        engineHandle = State().handles.Add(engine);
        ActingHost::calls = ActingHost::activities = ActingHost::actAt = 0;
        ActingHost::act = nullptr;
        ActingHost::ranAway = false;
        Console().onLine = &ActingHost::OnLine;
        Journal().enabled = true;
        Journal().onCall = &ActingHost::OnCall;
    }
    void TearDown() override {
        Journal().onCall = nullptr;
        Journal().enabled = false;
        Console().onLine = nullptr;
        ActingHost::act = nullptr;
        EventFlowsTest::TearDown();
    }
    template <typename R = void, typename... A>
    R Call(const char* type, const char* signature, A... args) {
        return module->Entry<R (*)(A...)>(type, signature)(args...);
    }
    void Update() { Call("GameCore.Engine", "Update(Single)", engineHandle, 0.1f); }
    void Frame() override {
        gchost::StepSession(*module, 0.1);
        gchost::AdvanceClock(0.1f);
        ActingHost::activities = 0;
        const bool before = ActingHost::ranAway;
        Update();
        EXPECT_EQ(ActingHost::ranAway, before) << "a frame ran more than " << ActingHost::kMostActivities << " activities";
    }
    /// The host's own event of the race's kind, session 90 (null when refused).
    void* CreateHostsEvent() {
        return Call<void*>("GameCore.Event", "Create(Int64,UInt32,GameCore.ConnectionSupport)", int64_t{90}, Key("events.race"),
                           int32_t{2});
    }
    static void PostEnterEvent(int64_t session) {
        GameCore::Messenger::Post(
            std::make_shared<GameCore::Messages::OnEnterEvent>(session, Key("events.race"), GameCore::ConnectionSupport::kConnectionOnline),
            GameCore::Ports::get_Gameplay());
    }
};

// Free roam's unsubscriptions in the enter-event frame, each found by the hash it asks for,
// crossed with what the host does inside it. Afterwards: the game flow is back in free roam
// with free roam's exit made before its entry (roaming connected, once more than it was
// disconnected); one pursuit request launches one event; and, the host's event disposed,
// the next enter-event message runs a race.
TEST_F(FrameReturnsTest, AnEventTheHostMakesInsideFreeRoamsClosingLeavesTheGameInFreeRoamAndEveryFrameReturns) {
    const char* const hashes[] = {"GameCore.Messages.OnEnterEvent",      "GameCore.Messages.OnTriggerEnter",
                                  "GameCore.Messages.OnTriggerExit",     "GameCore.Messages.OnEnterSafeHouse",
                                  "GameCore.Messages.OnPursuitRequested", "GameCore.Messages.OnTeleportTo"};
    const struct {
        const char* name;
        bool run;
    } acts[] = {{"made only", false}, {"made, run and updated three frames", true}};
    for (const char* hash : hashes) {
        for (const auto& act : acts) {
            SCOPED_TRACE(std::string("inside the hash of ") + hash + ", the host's event " + act.name);
            TearDown();
            SetUp();
            LoadRace(0.3f);
            JoinDrivers();
            ToFreeRoamInTheGameFlow();
            Journal().Clear();
            void* hostsEvent = nullptr;
            bool acted = false;
            {
                ActInHash inside(hash, [&] {
                    acted = true;
                    hostsEvent = CreateHostsEvent();
                    if (hostsEvent == nullptr || !act.run) return;
                    Call("GameCore.Event", "Run()", hostsEvent);
                    for (int i = 0; i < 3; ++i) Update();
                });
                PostEnterEvent(77);
                Frame();
            }
            ASSERT_TRUE(acted);
            ASSERT_NE(hostsEvent, nullptr) << "the host's event takes the engine's";
            for (int i = 0; i < 3; ++i) Frame();
            if (ActingHost::ranAway) continue;  // stopped by the host: nothing more to look at

            EXPECT_EQ(LinesWith({"Stategraph Gameflow.StateGraph"}).back(), Moved("Gameflow.StateGraph", "event", "freeroam"));
            EXPECT_EQ(World().net.roamingConnects, World().net.roamingDisconnects + 1) << "free roam left, then entered again";
            std::vector<std::string> roaming;
            for (const gchost::JournalEntry& entry : Journal().entries)
                if (entry.name.find("Net__ConnectToRoaming") != std::string::npos) roaming.push_back("connect");
                else if (entry.name.find("Net__DisconnectFromRoaming") != std::string::npos) roaming.push_back("disconnect");
            EXPECT_EQ(roaming, (std::vector<std::string>{"disconnect", "connect"})) << "the exit, then the entry";

            const size_t launches = World().session.bridge.launches.size();
            GameCore::Messenger::Post(std::make_shared<GameCore::Messages::OnPursuitRequested>(::PursuitInstigator::kInstigator_Force),
                                      GameCore::Ports::get_Gameplay());
            Frame();
            EXPECT_EQ(World().session.bridge.launches.size(), launches + 1) << "one request, one launch";

            Call("GameCore.Event", "Dispose()", hostsEvent);
            module->Release(hostsEvent);
            Frame();
            const size_t running = LinesWith({"CS: Running Event Id"}).size();
            PostEnterEvent(78);
            Frame();
            EXPECT_EQ(LinesWith({"CS: Running Event Id"}).size(), running + 1) << "the next enter-event message runs a race";
        }
    }
}

}  // namespace
}  // namespace gamecore::testing
