// Team escapes over the reference host: the flow that owns "TeamEscape.AllBusted" and runs
// the set-up, the entrants' team-escape graphs and the tear-down, and the entrant graphs
// from loading through the start into the race and out through its finish states.

#include "activities/components/ComponentFixture.h"
#include "activities/flows/TeamEscapeFlow.h"
#include "activities/graphs/EntrantTeamEscape.h"
#include "bus/Messenger.h"
#include "bus/Ports.h"
#include "bus/messages/LocalMessages.h"
#include "bus/messages/PursuitMessages.h"
#include "bus/messages/TriggerMessages.h"
#include "core/Errors.h"
#include "core/Format.h"
#include "engine/Journal.h"
#include "gameplay/ScoringState.h"
#include "gameplay/Trackers.h"
#include "support/EngineOverride.h"
#include "workflow/Signal.h"
#include "workflow/StateGraph.h"
#include "world/Services.h"
#include "world/SessionStep.h"
#include "world/Vehicles.h"

namespace gamecore::testing {
namespace {

using GameCore::FinishReason;
using GameCore::Activities::Event::Modes::TeamEscapeFlow;
using GameCore::Workflow::Signal;

// The flow declares this name when it is constructed and gives it up on close or abandon, so a
// null result from Signal::Find on it tells a test that no escape holds the barrier.
const char kAllBusted[] = "TeamEscape.AllBusted";

// The helpers have an order: MakeEscape creates the event, JoinBoth queues the two opponents for
// it, and RunToTheStart runs it into the race. A third opponent has to join before RunToTheStart,
// since that call starts the event.
struct TeamEscapeTest : ComponentTest {
    std::shared_ptr<GameCore::Opponent> player, rival;

    /// A team escape "events.te" over checkpoints "cp.a" and "cp.finish", whose countdown
    /// flasher stays up for a third of a second, with its time limit and urgent time in seconds in seconds and its pool of strikes.
    void MakeEscape(float timeLimit = 600.0f, float urgentTime = 0.0f, int strikeLimit = 0) {
        // Spliced into the event's attribute list after its last fixed entry, which is why the
        // text starts with a comma. std::to_string writes six decimals, so a limit of 600 becomes
        // 600.000000, still a valid JSON number.
        const std::string attributes = R"(, { "key": "0x7585f041", "type": "float", "value": )" + std::to_string(timeLimit) +
                                       R"( }, { "key": "0x49454d07", "type": "float", "value": )" + std::to_string(urgentTime) +
                                       R"( }, { "key": "0x28cbf1c0", "type": "int32", "value": )" + std::to_string(strikeLimit) + " }";
        // The records refer to each other by key: the event names "layouts.te", and the layout
        // names the start, the one checkpoint between and the finish. The three points lie 100
        // apart on the second axis. Renaming a key here means renaming it in the record that
        // points to it, and in CrossTheFinish for "cp.a" and "cp.finish".
        Load(nlohmann::json::parse(R"({"records": [
            { "key": "events.te", "attributes": [
              { "key": "0x8b0aa26b", "type": "stringkey", "value": "GameCore.Activities.Event.Modes.TeamEscapeFlow" },
              { "key": "0x42791b7f", "type": "stringkey", "value": "GameCore.Scoring.TeamEscapeScoringMethod" },
              { "key": "0x1de898a0", "type": "stringkey", "value": "GameCore.Routing.P2PRoutingMethod" },
              { "key": "0x6c700e8e", "type": "stringkey", "value": "GameCore.Spectate.TeamEscapeSpectateMethod" },
              { "key": "0x7668d5a9", "type": "key", "value": "layouts.te" })" + attributes + R"( ] },
            { "key": "layouts.te", "attributes": [
              { "key": "0xebcdc4ee", "type": "key", "value": "cp.start" },
              { "key": "0x18c1a5e6", "type": "key", "values": ["cp.a"] },
              { "key": "0x9bcabfef", "type": "key", "value": "cp.finish" } ] },
            { "key": "cp.start", "attributes": [ { "key": "0x9f743a0e", "type": "vector", "value": [0.0, 0.0, 0.0] } ] },
            { "key": "cp.a", "attributes": [ { "key": "0x9f743a0e", "type": "vector", "value": [0.0, 100.0, 0.0] } ] },
            { "key": "cp.finish", "attributes": [ { "key": "0x9f743a0e", "type": "vector", "value": [0.0, 200.0, 0.0] } ] },
            { "key": "0x08304717", "class": "fe_flashers", "attributes": [
              { "key": "0xeefc8b0e", "type": "float", "value": 0.3 },
              { "key": "0x09ac7cf0", "type": "float", "value": -1.0 } ] }
        ]})"));
        // Created after the load because the event is looked up by its record key. 77 is the event
        // id that the launch test expects to find in the engine's list of launches.
        event = GameCore::Event::Create(engine->get_Manager(), 77, Key("events.te"), GameCore::ConnectionSupport::kConnectionOnline);
    }
    /// The local player 5 and another player 6, both queued for the event.
    void JoinBoth() {
        // Recording is switched on before anyone joins, so that the tests can count the engine
        // calls made from here on.
        Journal().enabled = true;
        player = Join(gchost::OpponentKind::LocalHuman, 5, "Player", "car_alpha");
        rival = Join(gchost::OpponentKind::RemoteHuman, 6, "Rival", "car_beta");
        // The bit is or-ed in so that the flags Join has already set are kept.
        Peer(player).status |= 0x8;
        Peer(rival).status |= 0x8;
    }
    /// Frames until both graphs have entered "running" (or a second of game time has passed).
    void RunToTheStart() {
        event->Run();
        // The rival's second trace line is its move from countdown to running, after the one from
        // initial to countdown, so the loop watches the rival alone. It gives up after 30 frames
        // without failing anything itself; a start that never came shows up in the expectations of
        // the calling test.
        for (int i = 0; i < 30 && GraphTrace(kOther).size() < 2; ++i) Frame();
    }
    // Hides the base fixture's Frame, so the helpers and tests here also step the session by 0.1
    // s, before the base frame runs. The qualified call is needed: without it the method would
    // call itself without end.
    void Frame() {
        gchost::StepSession(*module, 0.1);
        ComponentTest::Frame();
    }
    /// The local player over both checkpoints, then a frame.
    void CrossTheFinish() {
        // Both crossings are posted in course order before the single frame, so that one frame
        // takes the player from racing to the finish. The 5 is the local player's persona id from
        // JoinBoth.
        for (const char* checkpoint : {"cp.a", "cp.finish"})
            GameCore::Messenger::Post(std::make_shared<GameCore::Messages::OnTriggerEnter>(Key(checkpoint), int64_t{5}),
                                      GameCore::Ports::get_Gameplay());
        Frame();
    }
    /// The local player off its post-race screen, then a frame.
    void LeaveThePostRaceScreen() {
        // The message carries no persona id; it stands for the local player, who is the one on
        // that screen.
        GameCore::Messenger::Post(std::make_shared<GameCore::Messages::OnResumePostrace>(), GameCore::Ports::get_Gameplay());
        Frame();
    }
    // The reasons come in the order of the event's entrants, which is the order of joining: the
    // player first, then the rival. The expected lists in the tests rely on that.
    std::vector<FinishReason> Reasons() const {
        std::vector<FinishReason> reasons;
        for (const auto& entrant : event->get_Entrants()) reasons.push_back(entrant->get_ScoringState()->get_FinishReason());
        return reasons;
    }
    // Collects a graph's transition lines and its completion line in the order they were logged.
    // The space after the name keeps a graph from also matching another whose name merely begins
    // the same way.
    static std::vector<std::string> GraphTrace(const char* graph) { return LinesWith({gamecore::Format("Stategraph {0} ", graph)}); }
    // The tests compare this with whole console lines, so the wording must match the log exactly,
    // for example "CS: Stategraph EntrantTeamEscape: Rival is transitioning from initial to
    // countdown".
    static std::string Moved(const char* graph, const char* from, const char* to) {
        return gamecore::Format("CS: Stategraph {0} is transitioning from {1} to {2}", graph, from, to);
    }
    static std::string Complete(const char* graph) { return gamecore::Format("CS: Stategraph {0} is complete", graph); }
    // Counts over the whole list of recorded changes, so switching to the same board again raises
    // the count. The tests compare running totals: 2 after two messages, and still 2 when a later
    // message finds no listener.
    static size_t FinalStrikeBoards() {
        size_t count = 0;
        for (const auto& change : gchost::TheBlackBoard().changes) count += change == std::pair<int32_t, uint32_t>{0, 0x99d53563};
        return count;
    }
    // Finds the first console line containing the text. A text that was never logged gives
    // lines.size(), which is past every real index, so it cannot pass as the earlier of two lines.
    static size_t IndexOf(const std::string& text) {
        const auto& lines = Console().lines;
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i].find(text) != std::string::npos) return i;
        return lines.size();
    }

    // A graph's name ends in the name its player joined with, so these two must follow the names
    // given in JoinBoth.
    static constexpr const char* kMe = "EntrantTeamEscape: Player";
    static constexpr const char* kOther = "EntrantTeamEscape: Rival";
};

TEST_F(TeamEscapeTest, TheFlowHoldsTheAllBustedSignalFromItsConstructionToItsClose) {
    // The flow is made on its own, without an event or a run, because holding the name is a matter
    // of its construction and closing alone.
    auto first = std::make_shared<TeamEscapeFlow>();
    ASSERT_NE(first->get_AllBustedSignal(), nullptr);
    EXPECT_EQ(Signal::Find(std::string(kAllBusted)), first->get_AllBustedSignal());
    EXPECT_THROW(std::make_shared<TeamEscapeFlow>(), gamecore::ArgumentError) << "a second flow while the first is open";

    first->Close();
    EXPECT_EQ(Signal::Find(std::string(kAllBusted)), nullptr);
    EXPECT_NO_THROW(first->Close()) << "the workflow closes a finished flow twice";

    auto second = std::make_shared<TeamEscapeFlow>();
    EXPECT_EQ(Signal::Find(std::string(kAllBusted)), second->get_AllBustedSignal()) << "declared anew";
    // The first flow is already closed when it is closed again and then let go, while the name
    // belongs to the second. Giving the name up by text alone, without asking whose signal it is,
    // would take the second flow's barrier away here.
    first->Close();
    first = nullptr;
    EXPECT_EQ(Signal::Find(std::string(kAllBusted)), second->get_AllBustedSignal()) << "the old flow leaves the new one's signal alone";

    second->Abandon();  // its run faulted
    EXPECT_EQ(Signal::Find(std::string(kAllBusted)), nullptr) << "a faulted flow gives the name back for the next escape";
    // The name is free again, so a third construction must not throw as the one made beside the
    // open first flow did.
    EXPECT_NO_THROW(std::make_shared<TeamEscapeFlow>());
}

TEST_F(TeamEscapeTest, AnEscapeWithoutEntrantsSetsUpAndTearsDownAtOnce) {
    MakeEscape();
    event->Run();
    // Looked up right after Run, before any frame, so the names must already exist when Run
    // returns and not just once the graph has begun to move.
    EXPECT_NE(Signal::Find(std::string("Entrants.Countdown")), nullptr) << "the runner declares its names as the body is built";
    // Stops at the first clean-up and gives up after ten frames; the count of exactly one below
    // then shows whether it happened.
    for (int i = 0; i < 10 && EngineEvent().cleanups == 0; ++i) Frame();
    // The move from running to done serves as the dividing mark: set-up has to be logged before it
    // and the tear-down after it. Its presence is asserted first, because an index past the end
    // would make the comparisons meaningless.
    const size_t moved = IndexOf(Moved("TeamEscapeFlow", "running", "done"));
    ASSERT_LT(moved, Console().lines.size());
    EXPECT_LT(IndexOf("Executing activity GameCore.Activities.Event.Components.AssignPowerupConfiguration"), moved) << "set-up first";
    EXPECT_GT(IndexOf("Executing activity GameCore.Activities.Event.Components.CleanupEvent"), moved) << "tear-down after";
    EXPECT_GT(IndexOf(Complete("TeamEscapeFlow")), IndexOf("Executing activity GameCore.Activities.Event.Components.CleanupEvent"));
    EXPECT_EQ(EngineEvent().cleanups, 1);
    // With the escape over, all three names must be free, or the next escape could not declare
    // them.
    for (const char* name : {kAllBusted, "Entrants.Countdown", "Entrants.Loading"})
        EXPECT_EQ(Signal::Find(std::string(name)), nullptr) << name;
}

TEST_F(TeamEscapeTest, EveryEntrantLoadsCountsDownAndLaunchesWithTheLocalPlayer) {
    MakeEscape();
    JoinBoth();
    RunToTheStart();
    EXPECT_EQ(GraphTrace(kMe), (std::vector<std::string>{Moved(kMe, "initial", "countdown"), Moved(kMe, "countdown", "running")}));
    EXPECT_EQ(GraphTrace(kOther), (std::vector<std::string>{Moved(kOther, "initial", "countdown"), Moved(kOther, "countdown", "running")}));
    // The list holds a single 77 although two graphs launched, so the rival's launch is not told
    // to the engine.
    EXPECT_EQ(EngineEvent().launches, std::vector<int64_t>{77}) << "the local player's launch is told to the engine";
    EXPECT_EQ(Signal::Find(std::string("Entrants.Countdown"))->get_Count(), -2) << "set and counted down by both";
    EXPECT_EQ(Signal::Find(std::string(kAllBusted))->get_Waiters(), 2) << "one all-busted waiter per graph";
    // The cars are held through the countdown. The lock step that ends the countdown's exit lets
    // them go, so neither may still be pinned once both graphs are running.
    EXPECT_FALSE(static_cast<const gchost::HostVehicle*>(Peer(player).vehicle)->pinned);
    EXPECT_FALSE(static_cast<const gchost::HostVehicle*>(Peer(rival).vehicle)->pinned);
}

TEST_F(TeamEscapeTest, TheTimeLimitFinishesEveryEntrantAndWarnsTheLocalPlayerAtTheUrgentTime) {
    // With a limit of 1.0 s and an urgent time of 0.6 s, the warning is due 1.0 - 0.6 = 0.4 s into
    // the race. In frames of 0.1 s that is after the first check at two frames and before the
    // second at six.
    MakeEscape(1.0f, 0.6f);
    JoinBoth();
    RunToTheStart();
    // Counts every matching change since the test began, so a warning repeated in a later frame,
    // or one from the rival's graph, would push it past 1.
    auto warnings = [] {
        size_t count = 0;
        for (const auto& change : gchost::TheBlackBoard().changes) count += change == std::pair<int32_t, uint32_t>{0, 0x5856869b};
        return count;
    };
    auto frames = [this](int count) {
        for (int i = 0; i < count; ++i) Frame();
    };
    frames(2);
    EXPECT_EQ(warnings(), 0u);
    frames(4);
    EXPECT_EQ(warnings(), 1u) << "0.4 s into the race the audio channel turns urgent, once";
    EXPECT_EQ(Reasons(), (std::vector<FinishReason>{FinishReason::kReason_Unknown, FinishReason::kReason_Unknown}));
    // Brings the race to twelve frames, about 1.2 s, which is past the limit of 1.0 s for both
    // entrants.
    frames(6);
    EXPECT_EQ(Reasons(), (std::vector<FinishReason>{FinishReason::kReason_TimeLimitExpired, FinishReason::kReason_TimeLimitExpired}));
    EXPECT_EQ(warnings(), 1u) << "only the local player's graph warns";
}

TEST_F(TeamEscapeTest, APlayerWhoCrossesTheFinishHoldsThePostRaceScreenAndLeavingItAbortsTheRest) {
    MakeEscape();
    JoinBoth();
    RunToTheStart();
    // Sent twice because the listener must stay in place after its first message; one that stopped
    // after a single message would leave the count at 1.
    Deliver(std::make_shared<GameCore::Messages::OnFinalStrike>());
    Deliver(std::make_shared<GameCore::Messages::OnFinalStrike>());
    EXPECT_EQ(FinalStrikeBoards(), 2u) << "the final strike switches the audio board at every message while the entrants run";
    CrossTheFinish();
    // The crossing carries the player through raceover and crossedfinish into post within one
    // frame, and there the graph stays until the resume message arrives.
    EXPECT_EQ(GraphTrace(kMe).back(), Moved(kMe, "crossedfinish", "post")) << "on the post-race screen";
    EXPECT_TRUE(event->get_SuddenDeath()) << "the crossing put the event into sudden death";
    EXPECT_EQ(GraphTrace(kOther).size(), 2u) << "the other player still races";
    EXPECT_EQ(Journal().Count("GameCore__Cops__KillPursuit__36"), 1u) << "the player's race ends the police pursuit";

    // One frame has to carry the whole ending: the player's graph completes, the rival is aborted,
    // and the flow tears down and gives its names back. The expectations below run no further
    // frames.
    LeaveThePostRaceScreen();
    EXPECT_EQ(GraphTrace(kMe), (std::vector<std::string>{Moved(kMe, "initial", "countdown"), Moved(kMe, "countdown", "running"),
                                                        Moved(kMe, "running", "raceover"), Moved(kMe, "raceover", "crossedfinish"),
                                                        Moved(kMe, "crossedfinish", "post"), Moved(kMe, "post", "done"), Complete(kMe)}));
    // The rival goes from raceover straight to done. The states crossedfinish and post are visited
    // just by an entrant who reached the finish.
    EXPECT_EQ(GraphTrace(kOther), (std::vector<std::string>{Moved(kOther, "initial", "countdown"), Moved(kOther, "countdown", "running"),
                                                           Moved(kOther, "running", "raceover"), Moved(kOther, "raceover", "done"),
                                                           Complete(kOther)}))
        << "aborted as the player left the post-race screen, and not counted busted with the finished player";
    EXPECT_EQ(Reasons(), (std::vector<FinishReason>{FinishReason::kReason_CrossedFinish, FinishReason::kReason_Aborted}));
    EXPECT_EQ(Journal().Count("GameCore__Cops__KillPursuit__36"), 1u) << "only the local player's graph ends the pursuit";
    EXPECT_EQ(EngineEvent().cleanups, 1) << "the tear-down ran to its end";
    for (const char* name : {kAllBusted, "Entrants.Countdown", "Entrants.Loading"})
        EXPECT_EQ(Signal::Find(std::string(name)), nullptr) << name;
    // Sent after the tear-down to show that the listener went with the entrants; the total must
    // stay at the 2 reached during the race.
    Deliver(std::make_shared<GameCore::Messages::OnFinalStrike>());
    EXPECT_EQ(FinalStrikeBoards(), 2u) << "no listener once the entrants are done";
}

TEST_F(TeamEscapeTest, WhenEveryoneIsBustedSpectatingOrFinishedTheRestAreFinishedAsBusted) {
    // The pool holds one strike, so a single bust is enough to put the rival out of the race and
    // into spectating.
    MakeEscape(600.0f, 0.0f, 1);
    JoinBoth();
    RunToTheStart();
    Deliver(std::make_shared<GameCore::Messages::OnPursuitBusted>(int64_t{6}));
    Frame();
    // One arrival out of two waiters: the barrier holds, so both reasons are still unknown.
    EXPECT_EQ(Signal::Find(std::string(kAllBusted))->get_Count(), 1) << "the busted team-mate counts while it spectates";
    EXPECT_EQ(Reasons(), (std::vector<FinishReason>{FinishReason::kReason_Unknown, FinishReason::kReason_Unknown}));

    // The player's finish is the second arrival, which makes 2 of 2 and releases the barrier. Both
    // graphs wait on it, but the player already has a reason, so just the rival is finished as
    // busted.
    CrossTheFinish();
    EXPECT_EQ(Reasons(), (std::vector<FinishReason>{FinishReason::kReason_CrossedFinish, FinishReason::kReason_Busted}))
        << "the finished player keeps its reason; the spectating team-mate is out";
    EXPECT_EQ(GraphTrace(kOther).back(), Complete(kOther));
}

TEST_F(TeamEscapeTest, AnEntrantWhoseGraphHasEndedStillCountsAtTheAllBustedBarrier) {
    // Three entrants: a third player leaves and his graph runs to its end (finished, as far as
    // the barrier goes), the rival is busted and spectates, the local player races on. That
    // is 2 of 3: nothing is released until the local player is busted too.
    MakeEscape(600.0f, 0.0f, 1);
    JoinBoth();
    auto third = Join(gchost::OpponentKind::RemoteHuman, 7, "Third", "car_gamma");
    // The third opponent needs the same bit that JoinBoth sets for the other two, and needs it
    // before the event runs.
    Peer(third).status |= 0x8;
    RunToTheStart();
    const char* kThird = "EntrantTeamEscape: Third";
    ASSERT_EQ(GraphTrace(kThird).size(), 2u) << "all three race";
    // Looks the entrant up by persona id, so the checks name the person meant and do not depend on
    // a position in the list.
    auto reason = [this](int64_t persona) { return event->FindEntrantByPersonaId(persona)->get_ScoringState()->get_FinishReason(); };
    const std::shared_ptr<Signal> allBusted = Signal::Find(std::string(kAllBusted));

    Peer(third).status |= 0x400;  // disconnected
    // The disconnection may take several frames to run the graph out, so the loop waits for the
    // completion line, for at most 20 frames. Calling back() is fine because the trace was
    // asserted to hold two lines.
    for (int i = 0; i < 20 && GraphTrace(kThird).back() != Complete(kThird); ++i) Frame();
    ASSERT_EQ(GraphTrace(kThird).back(), Complete(kThird));
    EXPECT_EQ(reason(7), FinishReason::kReason_Disconnected);
    // Both numbers matter together. If the ended graph took its waiter away but left its arrival,
    // the rival's bust would make 2 of 2 and finish the local player while he is still racing.
    EXPECT_EQ(allBusted->get_Waiters(), 3) << "the ended graph's waiter still counts";
    EXPECT_EQ(allBusted->get_Count(), 1) << "and so does its arrival";

    Deliver(std::make_shared<GameCore::Messages::OnPursuitBusted>(int64_t{6}));
    // Two frames, so that a barrier released by mistake would have time to finish someone before
    // the reasons are read.
    Frame();
    Frame();
    EXPECT_EQ(allBusted->get_Count(), 2);
    EXPECT_EQ(reason(5), FinishReason::kReason_Unknown) << "the local player, never busted, races on";
    EXPECT_EQ(reason(6), FinishReason::kReason_Unknown) << "the rival spectates";

    // The third arrival makes 3 of 3. It releases the local player and the spectating rival
    // together, while the third player's reason was settled earlier.
    Deliver(std::make_shared<GameCore::Messages::OnPursuitBusted>(int64_t{5}));
    Frame();
    Frame();
    EXPECT_EQ(reason(5), FinishReason::kReason_Busted);
    EXPECT_EQ(reason(6), FinishReason::kReason_Busted);
    EXPECT_EQ(reason(7), FinishReason::kReason_Disconnected) << "an entrant already out keeps its reason";
}

/// An element's class name without its namespace ("Sequence[...]" lists a sequence's steps).
std::string Step(const GameCore::Workflow::ElementPtr& element) {
    // Cuts the name at the last dot before any "<", so that a generic argument keeps its own
    // namespace. "SynchronizeOnReceive<GameCore.Messages.OnPursuitBusted>" loses what stands
    // before "Synchronize" but not the "GameCore.Messages." inside the brackets. A name without a
    // dot is returned whole.
    const std::string full = element->FullTypeName();
    const size_t generic = full.find('<');
    const size_t dot = full.rfind('.', generic == std::string::npos ? full.size() : generic);
    std::string name = dot == std::string::npos ? full : full.substr(dot + 1);
    // Sequences are spelled out by recursion, so nested ones show their steps too. The separator
    // is left out while the name still ends in the opening bracket, which is true just for the
    // first child: a timer followed by a finish gives "Sequence[Timer, FinishEntrant]".
    if (auto sequence = std::dynamic_pointer_cast<GameCore::Workflow::Activities::Sequence>(element)) {
        name += "[";
        for (const auto& child : sequence->get_Children()) name += (name.back() == '[' ? "" : ", ") + Step(child);
        name += "]";
    }
    return name;
}
std::vector<std::string> Steps(const std::vector<GameCore::Workflow::ElementPtr>& elements) {
    std::vector<std::string> names;
    for (const auto& element : elements) names.push_back(Step(element));
    return names;
}
// Names what each transition waits for, in the state's own order of transitions, so a test can pin
// down the order as well as the set.
std::vector<std::string> Triggers(GameCore::Workflow::Activities::State& state) {
    std::vector<std::string> names;
    for (const auto& transition : state.get_Transitions()) names.push_back(Step(transition->get_Trigger()));
    return names;
}

// The local player's pursuit phase loads the pursuit behaviour and launches the police
// pursuit; an escape disposed while it runs ends both, as the player's finish does.
TEST_F(TeamEscapeTest, AnEscapeDisposedWhileItRunsEndsThePolicePursuitAndFreesThePursuitBehaviour) {
    MakeEscape();
    JoinBoth();
    RunToTheStart();
    // The pursuit is launched some frames after the start, so the test waits for it. Disposing
    // earlier would find nothing to end, and the checks below would pass without proving anything.
    for (int i = 0; i < 10 && !World().services.police.pursuitActive; ++i) Frame();
    ASSERT_TRUE(World().services.police.pursuitActive) << "launched by the player's pursuit phase";
    ASSERT_FALSE(Peer(player).behaviors.empty());
    // No frame follows, so everything checked below has to be undone inside Dispose itself and not
    // left for a later step.
    event->Dispose();
    EXPECT_FALSE(World().services.police.pursuitActive);
    EXPECT_TRUE(Peer(player).behaviors.empty());
    for (const auto& driver : {player, rival}) EXPECT_FALSE(static_cast<const gchost::HostVehicle*>(Peer(driver).vehicle)->pinned);
}

/// The engine's naming of a tracker marker, with the event disposed inside the first one.
struct DisposeWhileAMarkerIsNamed {
    using SetName = void (*)(void*, const char*);
    // The engine calls back through a plain function pointer, which can carry no captured state,
    // so the event and the forwarded function are kept in statics.
    static inline GameCore::Event* disposing = nullptr;
    static inline SetName setName = nullptr;
    static void SetEntityName(void* marker, const char* name) {
        // The exchange empties the pointer before Dispose runs. A marker call made during the
        // disposal, or any later one, therefore goes straight on to the engine and does not
        // dispose the event a second time.
        if (GameCore::Event* event = std::exchange(disposing, nullptr)) event->Dispose();
        // The call is still passed on after the event has been disposed, so control returns into
        // the marker's making with its owner already gone. That is the moment under test.
        setName(marker, name);
    }
};

// The other player's scoring state shows a team-mate marker, made with engine calls before
// the entrant holds the state; an escape disposed from inside one of them shows no marker.
TEST_F(TeamEscapeTest, AnEscapeDisposedWhileATeamMatesMarkerIsMadeLeavesNoMarkerShown) {
    MakeEscape();
    JoinBoth();
    using Host = DisposeWhileAMarkerIsNamed;
    // The host's own function is fetched so that the replacement can pass its calls on. The
    // assertion stops the test before a null pointer could be called.
    Host::setName = reinterpret_cast<Host::SetName>(gchost::FindEngineFunction("_Vornic_expose___Interop__TrackerEntity__SetEntityName__826"));
    ASSERT_NE(Host::setName, nullptr);
    Host::disposing = event.get();
    EngineOverride host;
    // Put in place before the event runs, because the rival's marker is made in the frames that
    // follow.
    host.Answer(engine::Interop__TrackerEntity__SetEntityName__826, &Host::SetEntityName);
    event->Run();
    for (int i = 0; i < 10 && Host::disposing != nullptr; ++i) Frame();
    ASSERT_EQ(Host::disposing, nullptr) << "disposed while the marker was made";
    // The extra frames give any work left over from the interrupted making a chance to show the
    // marker after all.
    for (int i = 0; i < 3; ++i) Frame();
    // Checked on both sides: the game's tracker manager and the engine's own list must each be
    // empty.
    EXPECT_TRUE(GameCore::TrackerManager::get_Instance()->get_Entities().empty());
    EXPECT_TRUE(World().moving.trackers.list.empty()) << "the engine shows no marker";
}

/// The engine's release of a tracker marker, with the event disposed inside the first one.
struct DisposeWhileAMarkerIsReleased {
    using Release = void (*)(void*);
    static inline GameCore::Event* disposing = nullptr;
    static inline Release release = nullptr;
    static void ReleaseMarker(void* marker) {
        // Cleared before disposing, since the disposal reaches the same scoring state again. A
        // second release caused by that would arrive here and be passed on, and so be counted by
        // the test.
        if (GameCore::Event* event = std::exchange(disposing, nullptr)) event->Dispose();
        release(marker);
    }
};

// The other player's graph disposes its scoring state as it ends, which takes the team-mate
// marker down and releases it; the host disposes the event from inside that release, and
// the event's disposal disposes the same state again.
TEST_F(TeamEscapeTest, AnEscapeDisposedWhileATeamMatesMarkerIsReleasedReleasesItOnce) {
    using Host = DisposeWhileAMarkerIsReleased;
    MakeEscape();
    JoinBoth();
    RunToTheStart();
    Host::release = reinterpret_cast<Host::Release>(gchost::FindEngineFunction("_Vornic_expose___Interop__TrackerEntity__824"));
    ASSERT_NE(Host::release, nullptr);
    // Armed after the start, when the rival's marker is already up, so the first release seen is
    // the one made as the rival's graph ends.
    Host::disposing = event.get();
    EngineOverride host;
    host.Answer(engine::Interop__TrackerEntity__824, &Host::ReleaseMarker);
    // Emptied so that the count below covers just the releases from the finish onwards.
    Journal().Clear();
    // The crossing leaves the rival racing. It is the player leaving the post-race screen that
    // aborts the rival, ends its graph and so releases the marker.
    CrossTheFinish();
    LeaveThePostRaceScreen();
    ASSERT_EQ(Host::disposing, nullptr) << "disposed while the marker was released";
    EXPECT_TRUE(event->get_IsDisposed());
    EXPECT_EQ(Journal().Count("Interop__TrackerEntity__824"), 1u) << "the marker is released once";
    EXPECT_TRUE(World().moving.trackers.list.empty());
}

TEST_F(TeamEscapeTest, TheLocalPlayersGraphCarriesItsOwnStepsInOrderAndTheOthersReleaseTheirCarTwice) {
    MakeEscape();  // the event makes its flow, which declares the all-busted barrier
    // The event is never run here; the graphs' bodies are built by hand and inspected without
    // executing them. The two signals a run would have declared are therefore declared below,
    // before any body is created.
    Enter(gchost::OpponentKind::LocalHuman, 5, "Player", "car_alpha");
    Enter(gchost::OpponentKind::RemoteHuman, 6, "Rival", "car_beta");
    auto loading = Signal::Declare(std::string("Entrants.Loading"));
    auto countdown = Signal::Declare(std::string("Entrants.Countdown"));
    using List = std::vector<std::string>;
    // These lists hold what both kinds of entrant share, and the table below combines them. The
    // names are compared as text with the class names, so their spelling has to follow the code,
    // "EntrantInterupt" included.
    const List countdownEntry = {"LockEntrant", "EnableHud", "PrepareScoringMethod", "EntrantLoaded", "EnableKeyboard", "EnableLoadingScreen"};
    const List countdownExit = {"SetSignal", "WaitAll", "UnSetSignal", "Launch", "LockEntrant"};
    const List relays = {"SynchronizeOnReceive<GameCore.Messages.OnPursuitEngaged>", "SynchronizeOnReceive<GameCore.Messages.OnPursuitCooldown>",
                         "SynchronizeOnReceive<GameCore.Messages.OnPursuitEvaded>",  "SynchronizeOnReceive<GameCore.Messages.OnPursuitBusted>",
                         "SynchronizeOnReceive<GameCore.Messages.OnTriggerEnter>",   "SynchronizeOnReceive<GameCore.Messages.OnTriggerExit>",
                         "ScriptTriggerListener",                                    "RespawnCheckpointSelector"};
    const List race = {"RoutingTriggered", "OnUpdateTick", "EntrantInterupt", "EntrantExtrapolate", "EntrantDisconnected"};
    // The two ways a race is ended from outside: the first waits on the all-busted barrier, the
    // second on the time limit. Both graphs carry them, so a rival is finished by them as well as
    // the player.
    const List clocks = {"Sequence[WaitAll, FinishEntrant]", "Sequence[Timer, FinishEntrant]"};
    const List playerOnly = {"Sequence[Timer, ChangeBlackBoard, DisplayFlasher]", "WrongWayNotification", "NavigateToGPSUpdater", "CopRegions"};
    auto join = [](std::initializer_list<List> parts) {
        List all;
        for (const List& part : parts) all.insert(all.end(), part.begin(), part.end());
        return all;
    };
    struct Shape {
        const char* who;
        List countdownEntry, countdownExit, runningEntry, runningTriggers, runningExit;
    };
    // The local player's graph alone relays messages, has the player's own notices and ends the
    // pursuit. The others' graph has the flasher for a finished entrant and a lock step on
    // entering the race. The order within each list is part of what is checked.
    const Shape shapes[] = {
        {"local", join({countdownEntry, {"LoadBlackBoards"}}), join({{"TryPerfectLaunch"}, countdownExit}), {},
         join({relays, race, clocks, playerOnly, {"EntrantPursuitSubgraph"}}),
         {"SetOpponentStatus", "ArbitrateWithServer", "Conclude", "SortEntrants", "ReportEntrantFinished", "EnableHud", "KillPursuit"}},
        {"others", countdownEntry, countdownExit, {"LockEntrant"}, join({race, {"EntrantFinishedFlasher"}, clocks, {"EntrantPursuitSubgraph"}}),
         {"Conclude", "SortEntrants", "ReportEntrantFinished", "EnableHud"}},
    };
    std::vector<GameCore::Workflow::ElementPtr> bodies;  // kept: a body's waiters leave the barrier with it
    for (size_t i = 0; i < 2; ++i) {
        const Shape& shape = shapes[i];
        SCOPED_TRACE(shape.who);
        auto graph = GameCore::Activities::Entrant::Graphs::EntrantTeamEscape::CreateDefault();
        // The event and the entrant are set before the body is created, because the body's steps
        // depend on whether the entrant is the local player. Index i pairs each shape with its
        // entrant in order of entry: local first, then the other.
        graph->set_Event(event);
        graph->set_Entrant(event->get_Entrants()[i]);
        auto body = std::dynamic_pointer_cast<GameCore::Workflow::Activities::StateGraph>(graph->CreateBody());
        ASSERT_NE(body, nullptr);
        bodies.push_back(body);
        std::vector<std::string> names;
        for (const auto& state : body->get_States()) names.push_back(*state->get_Name());
        EXPECT_EQ(names, (std::vector<std::string>{"initial", "countdown", "running", "raceover", "crossedfinish", "post", "done"}));
        auto count = body->FindState(std::string("countdown"));
        auto running = body->FindState(std::string("running"));
        EXPECT_EQ(Steps(count->get_Entry()->get_Children()), shape.countdownEntry);
        EXPECT_EQ(Steps(count->get_Exit()->get_Children()), shape.countdownExit);
        EXPECT_EQ(Steps(running->get_Entry()->get_Children()), shape.runningEntry);
        EXPECT_EQ(Triggers(*running), shape.runningTriggers);
        EXPECT_EQ(Steps(running->get_Exit()->get_Children()), shape.runningExit);
        if (!shape.runningEntry.empty()) {
            // Compares the pointers, not the names: the very same lock step ends the countdown and
            // begins the race, so it runs twice for the others' cars.
            EXPECT_EQ(running->get_Entry()->get_Children().front(), count->get_Exit()->get_Children().back()) << "the same releasing lock";
        }
    }
    EXPECT_EQ(Signal::Find(std::string(kAllBusted))->get_Waiters(), 2) << "every graph waits on the all-busted barrier, whatever its branch";
    // The bodies hold waiters on the signals, so they are let go before the two names declared by
    // this test are given back.
    bodies.clear();
    Signal::Undeclare(countdown);
    Signal::Undeclare(loading);
}

}  // namespace
}  // namespace gamecore::testing
