// Flashers as steps of an entrant's graph: shown with or without a wait for the dismissal,
// taken down, and the finish announcement of every entrant crossing the line.

#include "activities/components/EntrantFixture.h"
#include "activities/components/FlasherSteps.h"
#include "types/FinishReason.h"
#include "world/Session.h"

namespace gamecore::testing {
namespace {

namespace E = GameCore::Activities::Entrant::Components;
using gchost::OpponentKind;
using GameCore::FinishReason;

// The key of the plain flasher used throughout; SetUp gives it the text "busted", by which the
// queue checks recognise it.
constexpr uint32_t kBusted = 0x11110001;

// Sets up a race with one local player and two flasher records, and gives the tests a view of the
// flasher queue and of the closing lines that DisplayFlasher writes to the console.
struct FlasherStepsTest : RaceTest {
    std::shared_ptr<GameCore::EntrantInfo> player;
    // The base set-up runs first because the race and its racer are built on it. The "{0}" in the
    // second text is the place the finishing entrant's name fills in.
    void SetUp() override {
        RaceTest::SetUp();
        MakeRace("Tests.NamedScoring");
        FlasherRecords({{kBusted, "busted"}, {E::EntrantFinishedFlasher::kFlasher, "{0} finished"}});
        player = Racer(OpponentKind::LocalHuman, 1, "me");
    }
    static GameCore::FlasherManager& Queue() { return *GameCore::FlasherManager::get_Instance(); }
    /// The queue's texts after its next update: a withdrawn flasher has left it.
    static std::vector<std::string> QueuedAfterUpdate() {
        // A withdrawal takes effect at the update, so the queue is updated before it is read. The
        // zero step lets no time pass for the flashers that remain.
        Queue().Update(0.0f);
        return Queued();
    }
    // Counts over everything logged so far, so a test has to compare a count taken before an
    // action with one taken after it.
    static size_t Closings() { return LinesWith({"CS: Closing activity GameCore.Activities.Entrant.Components.DisplayFlasher"}).size(); }
};

// Both steps hold the same flasher object, so the id it receives when it is queued is the one the
// hiding step withdraws. Neither step waits, and the run is over at once.
TEST_F(FlasherStepsTest, AFlasherShownWithoutWaitingAndHiddenAtOnceNeverReachesTheScreen) {
    auto flasher = std::make_shared<GameCore::FlasherBase>(kBusted);
    auto instance = RunAlone({std::make_shared<E::DisplayFlasher>(event, player, flasher), std::make_shared<E::HideFlasher>(event, player, flasher)});
    EXPECT_FALSE(instance->get_IsRunning());
    EXPECT_TRUE(QueuedAfterUpdate().empty());
    EXPECT_TRUE(World().session.flashers.cancels.empty()) << "it was never on screen";
}

TEST_F(FlasherStepsTest, HidingAFlasherThatIsNotQueuedChangesNothing) {
    auto shown = std::make_shared<GameCore::FlasherBase>(kBusted);
    RunAlone(std::make_shared<E::DisplayFlasher>(event, player, shown));
    // The second object has the same key as the queued one but was never added itself. The queued
    // flasher stays, which shows that hiding goes by the id and not by the key.
    RunAlone(std::make_shared<E::HideFlasher>(event, player, std::make_shared<GameCore::FlasherBase>(kBusted)));  // id -1
    EXPECT_EQ(QueuedAfterUpdate(), std::vector<std::string>{"busted"});
}

// The two flashers share a key, so their ids alone tell them apart. Being shown, being finished,
// and the dismissal of the other one must all leave the step waiting.
TEST_F(FlasherStepsTest, AWaitingStepEndsOnTheDismissalOfItsFlasherOnly) {
    auto flasher = std::make_shared<GameCore::FlasherBase>(kBusted);
    auto other = std::make_shared<GameCore::FlasherBase>(kBusted);
    Queue().Add(other);
    // The final true makes the step wait for the dismissal; the tests above leave it out and their
    // steps end at once.
    auto instance = RunAlone(std::make_shared<E::DisplayFlasher>(event, player, flasher, true));
    Queue().OnFlasherShown(flasher->get_Id());
    Queue().OnFlasherFinished(flasher->get_Id());
    Queue().OnFlasherDismissed(other->get_Id());
    EXPECT_TRUE(instance->get_IsRunning());
    Queue().OnFlasherDismissed(flasher->get_Id());
    EXPECT_FALSE(instance->get_IsRunning());
}

TEST_F(FlasherStepsTest, AWaitingStepLeftBeforeTheDismissalLeavesTheFlasherAndIgnoresTheLaterNotice) {
    auto flasher = std::make_shared<GameCore::FlasherBase>(kBusted);
    auto instance = RunAlone(std::make_shared<E::DisplayFlasher>(event, player, flasher, true));
    // Stopping the step ends the wait but does not withdraw the flasher, so its text is still
    // queued afterwards.
    instance->Stop();
    EXPECT_EQ(QueuedAfterUpdate(), std::vector<std::string>{"busted"});
    // Taken after Stop, so that a closing line written by the stop itself is already counted. A
    // late dismissal that closed the step a second time would raise the number.
    const size_t closings = Closings();
    Queue().OnFlasherDismissed(flasher->get_Id());
    EXPECT_EQ(Closings(), closings);
}

// The check sits in the constructors, so a missing flasher fails while the graph is being built
// and not when the step runs.
TEST_F(FlasherStepsTest, AStepWithoutAFlasherIsRefusedWhenBuilt) {
    EXPECT_THROW(E::DisplayFlasher(event, player, nullptr), gamecore::ArgumentNullError);
    EXPECT_THROW(E::HideFlasher(event, player, nullptr), gamecore::ArgumentNullError);
}

// The announcement follows each write of the reason, not a change of its value: two writes of
// kReason_CrossedFinish give two flashers, while the two other reasons give none.
TEST_F(FlasherStepsTest, EveryWriteOfACrossedFinishAnnouncesTheEntrantByName) {
    auto rival = Racer(OpponentKind::RemoteHuman, 2, "rival");
    auto instance = RunAlone(std::make_shared<E::EntrantFinishedFlasher>(event, rival));
    State(*rival).set_FinishReason(FinishReason::kReason_Completed);
    State(*rival).set_FinishReason(FinishReason::kReason_DidNotFinish);
    EXPECT_TRUE(Queued().empty());
    State(*rival).set_FinishReason(FinishReason::kReason_CrossedFinish);
    State(*rival).set_FinishReason(FinishReason::kReason_CrossedFinish);
    EXPECT_EQ(Queued(), (std::vector<std::string>{"rival finished", "rival finished"}));
    EXPECT_TRUE(instance->get_IsRunning()) << "it never ends by itself";

    // Stopping must also end the listening, so the third crossing leaves the queue at two.
    instance->Stop();
    State(*rival).set_FinishReason(FinishReason::kReason_CrossedFinish);
    EXPECT_EQ(Queued().size(), 2u);
}

}  // namespace
}  // namespace gamecore::testing
