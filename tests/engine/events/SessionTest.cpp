// The session services through the module's facades, with the host's journal checking the
// calls: the flasher front end, the loading monitor, grid ordering and the session bridge.

#include <gtest/gtest.h>

#include "bus/Messenger.h"
#include "bus/Ports.h"
#include "bus/messages/OnGridOrdered.h"
#include "engine/events/Icons.h"
#include "engine/events/LoadingMonitor.h"
#include "engine/events/Marshal.h"
#include "support/MessageListener.h"
#include "support/ModuleFixture.h"
#include "world/SessionStep.h"

namespace gamecore {
namespace {

using Notice = gchost::FlasherFrontEnd::Notice;
// One frame at sixty frames a second, the amount by which each step moves the host's time. Display
// times can be given as multiples of it and counted off in steps.
constexpr double kFrame = 1.0 / 60.0;

// Time stands still until a test calls Step. A facade call places a request, and a later Step lets
// the reference host act on it and report back to the module, so a test has to step before it
// looks for a flasher notice or a grid answer.
struct SessionTest : testing::ModuleTest {
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i) gchost::StepSession(*module, kFrame);
    }
    static gchost::SessionState& Session() { return World().session; }
    /// Shows a flasher as the flasher queue does: a new record, filled, handed over, dropped.
    static void* Show(int32_t id, const char* message, float timer = 0.0f) {
        auto record = std::make_shared<Interop::FrontendFlasher>();
        record->set_mId(id);
        record->SetMessage(std::string(message));
        record->SetClipName(std::string("clip"));
        record->set_vAlign(2);
        // Without a timer the setter is not called at all, and the front end falls back on its own
        // display time.
        if (timer > 0.0f) record->set_Timer(timer);
        GameCore::Flashers::AddFlasher(record);
        // The facade and the engine record it owns end on return, so the address serves only to
        // compare with the journal's text and must not be dereferenced.
        return record->Pointer();
    }
};

TEST_F(SessionTest, TheFlasherFrontEndCopiesShowsAndReportsBack) {
    // Three frames of display: the first Step delivers Shown, and the two after it use up the
    // time, upon which Dismissed and then Finished follow.
    Session().flashers.displaySeconds = 3 * kFrame;
    Journal().enabled = true;
    void* record = Show(7, "LAP 2");
    EXPECT_EQ(World().objects.Live("Interop.FrontendFlasher"), 0u) << "the record goes with its facade";
    ASSERT_EQ(Journal().Count("Flashers__AddFlasher__46"), 1u);
    EXPECT_EQ(Journal().Matching("Flashers__AddFlasher__46")[0].arguments, gchost::Describe(record));
    EXPECT_EQ(Journal().Count("Interop__FrontendFlasher__812"), 1u);
    const auto& front = Session().flashers;
    ASSERT_EQ(front.showing.size(), 1u);
    EXPECT_EQ(front.showing[0].message, "LAP 2") << "the front end's own copy";
    EXPECT_EQ(front.showing[0].vAlign, 2);

    Step();
    using Log = std::vector<std::pair<Notice, int32_t>>;
    EXPECT_EQ(front.delivered, (Log{{Notice::Shown, 7}})) << "to the module's flasher queue";
    Step(2);
    EXPECT_EQ(front.delivered, (Log{{Notice::Shown, 7}, {Notice::Dismissed, 7}, {Notice::Finished, 7}})) << "taken down after its time";
    EXPECT_TRUE(front.undelivered.empty());
    EXPECT_TRUE(front.showing.empty());
}

TEST_F(SessionTest, EveryCancelIsAnsweredWithFinished) {
    // Ten seconds are 600 frames, far more than this test steps through, so the dismissal below
    // can only come from the cancel.
    Session().flashers.displaySeconds = 10.0;
    Show(1, "A");
    Step();
    GameCore::Flashers::CancelFlasher(1);   // showing: dismissed and finished
    GameCore::Flashers::CancelFlasher(99);  // never shown: finished only
    GameCore::Flashers::CancelFlasher(99);  // again
    Step();
    using Log = std::vector<std::pair<Notice, int32_t>>;
    // Finished is owed for each cancel and not for each flasher: 99 gets two although it was never
    // shown, and the answers keep the order of the cancels.
    EXPECT_EQ(Session().flashers.delivered,
              (Log{{Notice::Shown, 1}, {Notice::Dismissed, 1}, {Notice::Finished, 1}, {Notice::Finished, 99}, {Notice::Finished, 99}}));
    EXPECT_EQ(Session().flashers.cancels, (std::vector<int32_t>{1, 99, 99}));
}

TEST_F(SessionTest, APreemptedFlasherShownAgainGetsANewRecordWithTheSameId) {
    Session().flashers.displaySeconds = 10.0;
    void* first = Show(4, "busted");
    GameCore::Flashers::CancelFlasher(4);
    void* second = Show(4, "busted", 1500.0f);  // a respawn-style timer in milliseconds
    // This list is a history and keeps both records, while the list of what is showing has lost
    // the first one to the cancel.
    EXPECT_EQ(Session().flashers.added.size(), 2u);
    EXPECT_EQ(Session().flashers.showing.size(), 1u);
    // The record's timer is in milliseconds and the remaining time in seconds, so 1500 becomes 1.5
    // and replaces the ten-second default. No Step has run yet, so nothing has been taken off.
    EXPECT_DOUBLE_EQ(Session().flashers.showing[0].remaining, 1.5);
    // Releases are counted and addresses are not compared, because the first record is freed
    // before the second is made and both may get the same address.
    EXPECT_EQ(World().objects.Released("Interop.FrontendFlasher"), 2u);
    (void)first;
    (void)second;
}

TEST_F(SessionTest, LoadingRunsForAWhileThenTheBlockLiftsByItself) {
    // Loading lasts two steps: IsLoading still holds after the first and ends with the second.
    Session().loading.loadFrames = 2;
    Session().loading.blockFrames = 3;
    Journal().enabled = true;
    EXPECT_FALSE(GameCore::LoadingMonitor::IsLoading());
    GameCore::LoadingMonitor::EnableLoadingScreen(true);
    EXPECT_EQ(Journal().Matching("EnableLoadingScreen__250")[0].arguments, "1") << "a Boolean widened to 32 bits";
    EXPECT_TRUE(GameCore::LoadingMonitor::IsLoading());
    Step();
    EXPECT_TRUE(GameCore::LoadingMonitor::IsLoading());
    Step();
    EXPECT_FALSE(GameCore::LoadingMonitor::IsLoading());

    // The local player's loaded test raises the block once; the engine lifts it later.
    GameCore::LoadingMonitor::HitBlock();
    EXPECT_TRUE(GameCore::LoadingMonitor::IsBlocking());
    // With three block frames, two steps leave the block in place and the third lifts it.
    Step(2);
    EXPECT_TRUE(GameCore::LoadingMonitor::IsBlocking());
    Step();
    EXPECT_FALSE(GameCore::LoadingMonitor::IsBlocking());
    // One ResetBlock per entrant, in a row, is harmless.
    for (int i = 0; i < 4; ++i) GameCore::LoadingMonitor::ResetBlock();
    EXPECT_EQ(Journal().Count("ResetBlock__249"), 4u);
    GameCore::LoadingMonitor::EnableLoadingScreen(false);
    EXPECT_EQ(Session().loading.screens, (std::vector<bool>{true, false}));
}

TEST_F(SessionTest, GridOrderIsAnsweredInALaterFrameWithTheGridOrderedMessage) {
    auto log = std::make_shared<testing::MessageLog>();
    auto listener = std::make_shared<testing::Listener>(log, "grid");
    const uint32_t port = GameCore::Ports::get_Gameplay();
    // Subscribed before the order is placed, and on the gameplay port, where the answer arrives.
    GameCore::Messenger::Subscribe<GameCore::Messages::OnGridOrdered>(listener->Handler<GameCore::Messages::OnGridOrdered>(), port);
    // One persona is preferred; the other two keep the order in which they were proposed, so 1, 2,
    // 3 comes back as 2, 1, 3.
    Session().bridge.gridPreference = {0x1'0000'0002};

    Journal().enabled = true;
    {
        // The packet lives only inside this block, so the count after it shows whether anything
        // else still holds the engine's object.
        auto packet = std::make_shared<GameCore::EventGridPacket>();
        packet->AddOpponent(0x1'0000'0001, 1);
        packet->AddOpponent(0x1'0000'0002, 2);
        packet->AddOpponent(0x1'0000'0003, 3);
        GameCore::Marshal::Get()->OrderEventGrid(packet);
        ASSERT_EQ(Journal().Count("Marshal__OrderEventGrid__60"), 1u);
        EXPECT_NE(Journal().Matching("Marshal__OrderEventGrid__60")[0].arguments.find(gchost::Describe(packet->Pointer())), std::string::npos);
    }
    EXPECT_EQ(World().objects.Live("GameCore.EventGridPacket"), 0u) << "the module drops its packet at once";
    // Messages are dispatched here without a Step, so an answer posted during the order call
    // itself would show up now.
    GameCore::Messenger::Dispatch();
    EXPECT_TRUE(listener->received.empty()) << "never answered within the call";

    // Both calls are needed, in this order: Step lets the host post its answer, and Dispatch
    // delivers it to the listener.
    Step();
    GameCore::Messenger::Dispatch();
    ASSERT_EQ(listener->received.size(), 1u);
    auto ordered = std::dynamic_pointer_cast<GameCore::Messages::OnGridOrdered>(listener->received[0]);
    ASSERT_NE(ordered, nullptr);
    auto grid = ordered->get_Grid();
    ASSERT_EQ(grid->GetOpponentCount(), 3);
    EXPECT_EQ(grid->GetGridIndex(0x1'0000'0002), 1) << "the host's preferred persona first";
    EXPECT_EQ(grid->GetGridIndex(0x1'0000'0001), 2);
    EXPECT_EQ(grid->GetGridIndex(0x1'0000'0003), 3);
    // The listener's list, the cast message and its grid all keep the message's copy of the packet
    // alive, so all three have to go before the count can reach 0.
    listener->received.clear();
    ordered.reset();
    grid.reset();
    EXPECT_EQ(World().objects.Live("GameCore.EventGridPacket"), 0u) << "the host's answer went after the message copied it";
    EXPECT_EQ(World().objects.Made("GameCore.EventGridPacket"), 3u) << "proposal, answer, the message's copy";
    EXPECT_EQ(State().handles.Count(), 0u) << "the host gave back every handle it made";
    Step();
    GameCore::Messenger::Dispatch();
    EXPECT_TRUE(listener->received.empty()) << "one answer per request";
}

TEST_F(SessionTest, TheBridgeIsFetchedAfreshAndForwardsItsArguments) {
    auto a = GameCore::Marshal::Get();
    auto b = GameCore::Marshal::Get();
    EXPECT_NE(a.get(), b.get());
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a->Owned());
    // The host keeps skills as numbers. Here 2 is the value of kDriverSkill_PerfectStart, so the
    // first query below is true and the one for the jump start is false.
    Session().bridge.learnedSkills = {2};
    EXPECT_TRUE(a->IsSkillLearned(GameCore::DriverSkill::kDriverSkill_PerfectStart));
    EXPECT_FALSE(a->IsSkillLearned(GameCore::DriverSkill::kDriverSkill_JumpStart));
    a->EnableGhosting(true, 12.5f);
    a->EnableGhosting(false, 0.0f);
    EXPECT_EQ(Session().bridge.ghosting, (std::vector<std::pair<bool, float>>{{true, 12.5f}, {false, 0.0f}}));
    a->HandleTutorial(TutorialSource::kTutorialSource_PursuitCooldown);
    a->LaunchEvent(2, 1);
    a->EnableKeyboard(true);
    // An enumeration value reaches the host as its number: kTutorialSource_PursuitCooldown arrives
    // as 6.
    EXPECT_EQ(Session().bridge.tutorials, (std::vector<int32_t>{6}));
    EXPECT_EQ(Session().bridge.launches, (std::vector<std::pair<uint32_t, uint32_t>>{{2, 1}}));
    Session().bridge.metricUnits = false;
    EXPECT_FALSE(a->GetIsMetricUnits());
    // The answer depends on earlier calls: the same text gives true the first time and false the
    // second, so these two lines cannot change places.
    EXPECT_TRUE(a->CheckFirstClick(std::string("")));
    EXPECT_FALSE(a->CheckFirstClick(std::string("")));
    EXPECT_THROW(a->CheckFirstClick(std::nullopt), NullReferenceError);

    GameCore::Powerups::AssignPowerupConfiguration(PowerupConfiguration::kPowerupConfigFreeRoam);
    GameCore::Powerups::RechargeAllPowerups();
    EXPECT_EQ(Session().powerups.configurations, (std::vector<int32_t>{0}));
    // From here on Get answers null, which its callers have to expect. Both wrappers were fetched
    // earlier and have done their work by now.
    Session().bridge.refuseBridge = true;
    EXPECT_EQ(GameCore::Marshal::Get(), nullptr);
    a.reset();
    b.reset();
    EXPECT_EQ(World().objects.Live("GameCore.Marshal"), 1u) << "unowned wrappers release nothing";
}

}  // namespace
}  // namespace gamecore
