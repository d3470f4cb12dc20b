// The HUD flashers: the queue's order, timing, pre-emption and retirement against the host's
// front end, the flasher record and kinds, and the lap-time text.

#include <limits>
#include <map>
#include <sstream>

#include "engine/events/FeFlashers.h"
#include "engine/events/Icons.h"
#include "engine/events/InternalOpponent.h"
#include "engine/Journal.h"
#include "gameplay/FlasherManager.h"
#include "gameplay/Flashers.h"
#include "gameplay/FormatUtils.h"
#include "gameplay/GameplayFixture.h"
#include "gameplay/OpponentManager.h"
#include "support/EngineOverride.h"
#include "support/HostActs.h"
#include "world/SessionStep.h"

namespace gamecore::testing {
namespace {

using GameCore::FlasherBase;
using GameCore::FlasherManager;

// Fixture that watches the queue from two sides: the journal of engine calls tells what the front
// end heard, and get_Queue tells what the queue holds. Tests build named flashers with Make, then
// drive them through Run, which compares both views after each action.
struct FlasherTest : GameplayTest {
    // Shares ownership with the queue, so a flasher that has left it can still be asked for its id
    // or added again.
    std::map<std::string, std::shared_ptr<FlasherBase>> flashers;
    // Entries stay after a flasher leaves, so a late cancel can still be traced to its name. Add
    // is the one place that fills it with names; a flasher queued by another route would print
    // with an empty name.
    std::map<int32_t, std::string> names;  // queue id -> flasher name

    void SetUp() override {
        GameplayTest::SetUp();
        // Told reads the journal, so without this the rows that expect a show or a cancel would
        // fail.
        Journal().enabled = true;
    }
    static FlasherManager& Queue() { return *FlasherManager::get_Instance(); }

    /// A record "flashers.<name>" with the text "<name> {0}" and the clip "clip_<name>".
    static void Record(const std::string& name, int32_t priority, float duration, float maxQueueTime, bool drop = false,
                       const std::string& extra = "") {
        // The same number serves twice below: as the record's text attribute and as the key of the
        // localized string, which is how the flasher finds its text.
        const uint32_t textHash = Key(("text." + name).c_str());
        // The numbers are spliced into the JSON as plain text. The "{0}" stays in the string as a
        // placeholder; a plain flasher passes it on unfilled, while the formatting kinds replace
        // it.
        Load(nlohmann::json::parse(R"({ "records": [ { "key": "flashers.)" + name + R"(", "class": "fe_flashers", "attributes": [
            { "key": "0x4a8d4b7d", "type": "uint32", "value": )" + std::to_string(textHash) + R"( },
            { "key": "0xbf83e3bc", "type": "text", "value": "clip_)" + name + R"(" },
            { "key": "0x6f9c488f", "type": "int32", "value": 2 },
            { "key": "0xa96fce56", "type": "int32", "value": )" + std::to_string(priority) + R"( },
            { "key": "0xeefc8b0e", "type": "float", "value": )" + std::to_string(duration) + R"( },
            { "key": "0x09ac7cf0", "type": "float", "value": )" + std::to_string(maxQueueTime) + R"( },
            { "key": "0x7dd78bbd", "type": "bool", "value": )" + (drop ? "true" : "false") + extra + R"( } ] } ],
            "localization": { "hashes": { ")" + std::to_string(textHash) + R"(": ")" + name + R"( {0}" } } })"));
    }
    /// A plain flasher of a new record (no limits unless given).
    std::shared_ptr<FlasherBase> Make(const std::string& name, int32_t priority, float duration = -1.0f, float maxQueueTime = -1.0f,
                                      bool drop = false) {
        // The record has to exist first, because the FlasherBase constructor already loads it by
        // key.
        Record(name, priority, duration, maxQueueTime, drop);
        return flashers[name] = std::make_shared<FlasherBase>(Key(("flashers." + name).c_str()));
    }
    void Add(const std::string& name) {
        // Add returns the new id, or -1 when the flasher is already queued; a refused add must not
        // put a name under -1.
        const int32_t id = Queue().Add(flashers.at(name));
        if (id > 0) names[id] = name;
    }
    // Gives -1 once the flasher has left the queue, and throws for a name that was never made.
    int32_t IdOf(const std::string& name) { return flashers.at(name)->get_Id(); }

    /// What the front end was told since the last look: "show A", "cancel B", ...
    std::string Told() {
        // Showing takes two steps in the journal: the id is set on a new front-end object, then
        // that object is added. The add does not give the id in readable form, so the last id set
        // is remembered in between. This relies on the id being set before the add.
        std::ostringstream out;
        int32_t filling = 0;
        for (const auto& entry : Journal().entries) {
            const std::string& name = entry.name;
            // The arguments are the object and the id, so the number starts two characters after
            // the comma: "x, 3" gives 3.
            if (name.find("FrontendFlasher__mId__816") != std::string::npos) filling = std::stoi(entry.arguments.substr(entry.arguments.find(", ") + 2));
            if (name.find("Flashers__AddFlasher__46") != std::string::npos) out << (out.tellp() > 0 ? ", " : "") << "show " << names[filling];
            if (name.find("Flashers__CancelFlasher__47") != std::string::npos)
                out << (out.tellp() > 0 ? ", " : "") << "cancel " << names[std::stoi(entry.arguments)];
        }
        // Clearing here limits the next look to calls made after this one.
        Journal().Clear();
        return out.str();
    }
    /// The queue in order, each entry with the first letter of its status.
    std::string QueueText() {
        // Indexed by the numeric value of the status, so the order must match the enum.
        static const char* kStatus[] = {"idle", "running", "canceled", "marked"};
        std::ostringstream out;
        for (const auto& entry : Queue().get_Queue())
            out << (out.tellp() > 0 ? " " : "") << names[entry->get_Id()] << ":" << kStatus[static_cast<int>(entry->get_Status())];
        return out.str();
    }

    // One step of a scenario: what to do, then the two results expected right after it.
    struct Row {
        std::string action;  // "add A", "update", "remove A", "shown A", "dismissed A", "finished A"
        std::string told;    // what the front end was told during the action
        std::string queue;   // the queue afterwards
    };
    // Plays the rows in order on the same queue, so each row starts from the state the previous
    // one left. One update advances time by dt, and the limits in the tests are chosen against the
    // default of 0.1.
    void Run(const std::vector<Row>& rows, float dt = 0.1f) {
        // Throws away what was journalled before the first row.
        Told();
        for (const Row& row : rows) {
            SCOPED_TRACE(row.action);
            // "update" has no space, so find gives npos and the verb is the whole string. The name
            // then becomes "update" as well (npos + 1 wraps to 0), which that branch does not use.
            const std::string verb = row.action.substr(0, row.action.find(' '));
            const std::string name = row.action.substr(row.action.find(' ') + 1);
            if (verb == "add") Add(name);
            else if (verb == "update") Queue().Update(dt);
            else if (verb == "remove") Queue().RemoveFlasher(IdOf(name));
            else if (verb == "shown") Queue().OnFlasherShown(IdOf(name));
            else if (verb == "dismissed") Queue().OnFlasherDismissed(IdOf(name));
            else if (verb == "finished") Queue().OnFlasherFinished(IdOf(name));
            else FAIL() << "unknown action";
            // Read after the action and before the next row, so calls made by nested handlers
            // during the action count towards this row too.
            EXPECT_EQ(Told(), row.told);
            EXPECT_EQ(QueueText(), row.queue);
        }
    }
};

// A smaller number is more urgent: B (1) takes the screen from A (2), and C (3) waits. The
// pre-empted A goes back to idle rather than leaving, so the finished notice for its cancelled
// showing must not mark it. Only B's own notice marks B, and the next update removes it and shows
// A again.
TEST_F(FlasherTest, AMoreUrgentFlasherPreemptsTheRunningOneWhichComesBackUnderItsId) {
    Make("A", 2);
    Make("B", 1);
    Make("C", 3);
    Run({
        {"add A", "", "A:idle"},
        {"update", "show A", "A:running"},
        {"add C", "", "A:running C:idle"},
        {"update", "", "A:running C:idle"},  // a less urgent one waits
        {"add B", "", "A:running C:idle B:idle"},
        {"update", "cancel A, show B", "B:running A:idle C:idle"},
        {"finished A", "", "B:running A:idle C:idle"},  // the pre-empted showing ends: still queued
        {"finished B", "", "B:marked A:idle C:idle"},
        {"update", "show A", "A:running C:idle"},
    });
    EXPECT_EQ(names[IdOf("A")], "A") << "the same id when shown again";
    // A, B and A again make three showings.
    EXPECT_EQ(World().session.flashers.added.size(), 3u) << "a new front-end object for each showing";
}

TEST_F(FlasherTest, AFlasherDroppedWhenPreemptedLeavesForGood) {
    // The last argument sets the drop flag; otherwise the set-up matches the previous test, where
    // A stays queued.
    Make("A", 2, -1.0f, -1.0f, true);
    Make("B", 1);
    Run({
        {"add A", "", "A:idle"},
        {"update", "show A", "A:running"},
        {"add B", "", "A:running B:idle"},
        {"update", "cancel A, show B", "B:running"},
    });
    EXPECT_EQ(flashers["A"]->get_Id(), -1);
    // A and B took ids 1 and 2, so the next one is 3; ids are not reused.
    EXPECT_EQ(Queue().Add(flashers["A"]), 2 + 1) << "taken again under a new id once it has left";
}

TEST_F(FlasherTest, EqualPrioritiesRotateBehindTheHead) {
    for (const char* name : {"A", "B", "C", "D"}) Make(name, 3);
    // Equal entries do not keep the order they were added in. At each update the last waiting one
    // moves to just behind the running head: B C D becomes D B C, then C D B, then B C D again
    // after three updates. The exact sequence depends on how the sort treats ties, so replacing
    // the sort would change these rows.
    Run({
        {"add A", "", "A:idle"},
        {"add B", "", "A:idle B:idle"},
        {"add C", "", "A:idle B:idle C:idle"},
        {"add D", "", "A:idle B:idle C:idle D:idle"},
        {"update", "show A", "A:running D:idle B:idle C:idle"},
        {"update", "", "A:running C:idle D:idle B:idle"},
        {"update", "", "A:running B:idle C:idle D:idle"},
    });
}

TEST_F(FlasherTest, TimeLimitsOnScreenAndInTheQueue) {
    Make("Short", 1, 0.15f);          // two updates on screen
    Make("Waits", 2, -1.0f, 0.25f);   // may wait two updates
    Make("Patient", 3);
    // Short is shown in the first update with no time on screen yet; the second brings it to 0.1
    // and the third to 0.2, over its 0.15. Waits has by then queued for 0.3, over its 0.25. A
    // limit of -1 means none, so Patient stays.
    Run({
        {"add Short", "", "Short:idle"},
        {"add Waits", "", "Short:idle Waits:idle"},
        {"add Patient", "", "Short:idle Waits:idle Patient:idle"},
        {"update", "show Short", "Short:running Waits:idle Patient:idle"},
        {"update", "", "Short:running Waits:idle Patient:idle"},
        // Waits has waited too long without ever being shown: it leaves with no word to the
        // front end, while the cancelled head holds the others back until its finished notice.
        {"update", "cancel Short", "Short:canceled Patient:idle"},
        {"finished Short", "", "Short:marked Patient:idle"},
        {"update", "show Patient", "Patient:running"},
    });
}

TEST_F(FlasherTest, ANeverShownFlasherThatWaitedTooLongIsFinishedWithoutTheFrontEnd) {
    Make("Head", 1);
    Make("Late", 2, -1.0f, 0.0f);  // no waiting at all
    int finished = 0;
    // Counts Finished events through a pointer to the test's local, which must outlive the queue
    // updates that raise them.
    struct Counter : Object {
        int* count;
        explicit Counter(int* c) : count(c) {}
        void On(const std::shared_ptr<FlasherBase>& sender, const std::shared_ptr<EventArgs>&) {
            ++*count;
            // The id is already -1 when the event arrives, so removal comes before the
            // notification and a handler may queue the same flasher again.
            EXPECT_EQ(sender->get_Id(), -1) << "it has left the queue";
        }
    };
    auto counter = std::make_shared<Counter>(&finished);
    flashers["Late"]->add_Finished<&Counter::On>(counter);
    // Late waits 0.1 in its first update, which is over a limit of 0, so it goes in the same
    // update that shows Head.
    Run({
        {"add Head", "", "Head:idle"},
        {"add Late", "", "Head:idle Late:idle"},
        {"update", "show Head", "Head:running"},
    });
    EXPECT_EQ(finished, 1);
    // Marked for deletion (removed while waiting) and out of time: never cancelled, just gone.
    Make("Removed", 3, -1.0f, 0.05f);
    // Removing an idle entry only marks it; it stays visible in the queue until the next update
    // takes it out. The front end hears nothing, since it was never shown.
    Run({
        {"add Removed", "", "Head:running Removed:idle"},
        {"remove Removed", "", "Head:running Removed:marked"},
        {"update", "", "Head:running"},
    });
    EXPECT_EQ(finished, 1) << "a flasher taken out while waiting is not finished by the queue";
}

TEST_F(FlasherTest, RemovingRunningAndCancelledEntriesAndNoticesForUnknownIds) {
    Make("A", 1);
    Make("B", 2, -1.0f, 0.05f);
    // Removing a running entry cancels it but keeps it at the head until the front end reports the
    // end. A second removal sends no second cancel. The finished notice marks it, the next update
    // drops it, and an update of an empty queue does nothing.
    Run({
        {"add A", "", "A:idle"},
        {"update", "show A", "A:running"},
        {"remove A", "cancel A", "A:canceled"},
        {"remove A", "", "A:canceled"},
        {"add B", "", "A:canceled B:idle"},
        {"update", "", "A:canceled"},  // B waited too long behind the cancelled head
        {"update", "", "A:canceled"},
        {"finished A", "", "A:marked"},
        {"update", "", ""},
        {"update", "", ""},
    });
    // Notices for ids that are not queued are ignored, including -1, the id of a flasher outside
    // the queue.
    Queue().RemoveFlasher(42);
    Queue().OnFlasherShown(42);
    Queue().OnFlasherFinished(-1);
    // A had id 1 and B had id 2, so A comes back as 3.
    EXPECT_EQ(Queue().Add(flashers["A"]), 3);
    EXPECT_EQ(Queue().Add(flashers["A"]), -1) << "already queued";
    EXPECT_THROW(Queue().Add(nullptr), NullReferenceError);
}

// A cancelled entry still collects waiting time, so its queue limit can pass while the finished
// notice is outstanding. From then on the cancel is repeated at each update. An entry with no
// queue limit, like A in the previous test, is cancelled once.
TEST_F(FlasherTest, ACancelledEntryOutOfTimeIsCancelledAgainUntilFinished) {
    Make("A", 1, 0.05f, 0.25f);
    Run({
        {"add A", "", "A:idle"},
        {"update", "show A", "A:running"},     // waited 0.1
        {"update", "cancel A", "A:canceled"},  // the waiting time stands still while it runs
        {"update", "", "A:canceled"},          // waited 0.2 in all
        {"update", "cancel A", "A:canceled"},  // 0.3: over its waiting limit
        {"update", "cancel A", "A:canceled"},
        {"finished A", "", "A:marked"},
        {"update", "", ""},
    });
}

// A front end that answers a cancel at once with the finished notice, and a Finished handler
// that queues another flasher: the cancel and the add happen inside one update's pass.
namespace sync {
// Replaces the engine's cancel call, so it must keep that call's signature and cannot capture
// state; it reaches the queue through the singleton.
void CancelAndFinish(int32_t id) {
    // The host's own entry first (it keeps the journal), then the notice at once.
    reinterpret_cast<void (*)(int32_t)>(gchost::FindEngineFunction("_Vornic_expose___GameCore__Flashers__CancelFlasher__47"))(id);
    // This runs while the queue is still inside its own Update, which makes the queue change under
    // the pass that sent the cancel.
    FlasherManager::get_Instance()->OnFlasherFinished(id);
}
}  // namespace sync

TEST_F(FlasherTest, ACancelAndAnAddInTheSameUpdate) {
    EngineOverride front;
    front.Answer(gamecore::engine::GameCore__Flashers__CancelFlasher__47, &sync::CancelAndFinish);
    Make("A", 1, 0.05f);
    Make("B", 2);
    Make("C", 0);
    // Queues through the fixture's Add rather than the queue's, so C's id has a name by the time
    // Told prints it.
    struct Adder : Object {
        FlasherTest* test;
        explicit Adder(FlasherTest* t) : test(t) {}
        void On(const std::shared_ptr<FlasherBase>&, const std::shared_ptr<EventArgs>&) { test->Add("C"); }
    };
    // The test keeps no reference to this Adder; the event itself has to keep it alive until
    // Finished is raised.
    flashers["A"]->add_Finished<&Adder::On>(std::make_shared<Adder>(this));
    // C has priority 0, the most urgent here, yet B is shown first because C arrives after the
    // sort. One update later C pre-empts B, which returns to idle.
    Run({
        {"add A", "", "A:idle"},
        {"add B", "", "A:idle B:idle"},
        {"update", "show A", "A:running B:idle"},
        // A runs out: cancelled, finished at once (queueing C), removed; B starts, C waits
        // for the next sort.
        {"update", "cancel A, show B", "B:running C:idle"},
        {"update", "cancel B, show C", "C:running B:idle"},
    });
}

TEST_F(FlasherTest, AnUpdateMadeInsideTheSortOfAnotherChangesNothing) {
    Make("Head", 1);
    Make("Late", 2, -1.0f, 0.0f);  // no waiting at all
    Make("Other", 3);
    // All adds happen before the hook below is set, so the first priority read it sees belongs to
    // the update.
    Run({{"add Head", "", "Head:idle"}, {"add Late", "", "Head:idle Late:idle"}, {"add Other", "", "Head:idle Late:idle Other:idle"}});
    {
        // The host runs the queue's step again from inside the first priority read of the sort.
        ActInFunction<gamecore::engine::GameCore__InternalCollection__GetAttributePointer__130> host([] { Queue().Update(0.1f); });
        Queue().Update(0.1f);
        // Without this check the test could pass with the nested update never having run.
        ASSERT_TRUE(host.Acted());
    }
    EXPECT_EQ(Told(), "show Head");
    EXPECT_EQ(QueueText(), "Head:running Other:idle");
    // A nested update that did its work would have added a second step and given 0.2.
    EXPECT_FLOAT_EQ(flashers["Other"]->get_QueueTime(), 0.1f) << "one step's time";
}

TEST_F(FlasherTest, TheFrontEndObjectIsFilledInItsOrderPerKind) {
    Record("plain", 0, 1.0f, 1.0f);
    Record("heat", 0, 1.0f, 1.0f);
    Record("respawn", 0, 1.0f, 1.0f);
    // These two kinds take no record key in their constructors; they read records under fixed
    // keys, which here inherit their values from the named ones.
    Load(nlohmann::json::parse(R"({ "records": [
        { "key": "0x25dc9c6f", "class": "fe_flashers", "parent": "flashers.heat" },
        { "key": "0x8d38bda7", "class": "fe_flashers", "parent": "flashers.respawn" } ] })"));
    // Queues the flasher first so that it has an id to write, then clears the journal and builds
    // the front-end object directly. The queue keeps the flasher alive after the caller's
    // temporary is gone.
    auto fill = [&](const std::shared_ptr<FlasherBase>& flasher) {
        Queue().Add(flasher);
        Journal().Clear();
        flasher->CreateFrontendFlasherObj();
        std::vector<std::string> order;
        for (const auto& entry : Journal().entries)
            if (entry.name.starts_with("Interop__FrontendFlasher__") && !entry.name.ends_with("__812"))
                order.push_back(entry.name.substr(26, entry.name.rfind("__") - 26));
        return order;
    };
    using Order = std::vector<std::string>;
    // The base fills these five in this order; the other kinds add their own value after them.
    EXPECT_EQ(fill(std::make_shared<FlasherBase>(Key("flashers.plain"))), (Order{"FrontendFlasher", "mId", "SetMessage", "SetClipName", "vAlign"}));
    EXPECT_EQ(fill(std::make_shared<GameCore::HeatLevelFlasher>(4)),
              (Order{"FrontendFlasher", "mId", "SetMessage", "SetClipName", "vAlign", "HeatLevel"}));
    EXPECT_EQ(fill(std::make_shared<GameCore::RespawnFlasher>(2500.0f)),
              (Order{"FrontendFlasher", "mId", "SetMessage", "SetClipName", "vAlign", "Timer"}));
    // All three have priority 0, and the first one added keeps the head, hence id 1 below.
    Queue().Update(0.1f);  // the plain one is shown
    const gchost::ShownFlasher& shown = World().session.flashers.added.back();
    EXPECT_EQ(shown.message, "plain {0}");
    EXPECT_EQ(shown.clip, "clip_plain");
    EXPECT_EQ(shown.vAlign, 2);
    EXPECT_EQ(shown.id, 1);
}

TEST_F(FlasherTest, TheRecordIsLoadedBeforeItIsReadAndAbsentValuesHaveDefaults) {
    // With the delay the record is not ready at once, so the constructor has to load it
    // synchronously, exactly once, before reading values.
    Load(nlohmann::json::parse(R"({ "world": { "loadDelayFrames": 5 },
        "records": [ { "key": "flashers.bare", "class": "fe_flashers" } ] })"));
    Journal().Clear();
    auto bare = std::make_shared<FlasherBase>(Key("flashers.bare"));
    EXPECT_EQ(Journal().Count("InternalCollection__LoadSync__113"), 1u);
    EXPECT_EQ(bare->get_Text(), "") << "no text attribute";
    EXPECT_EQ(bare->get_ClipName(), "");
    EXPECT_EQ(bare->get_Priority(), 0);
    EXPECT_EQ(bare->get_Duration(), 0.0f);
    // An absent limit reads as 0, not as -1. Zero means no waiting at all, so such a flasher
    // leaves at the first update that does not show it.
    EXPECT_EQ(bare->get_MaxQueueTime(), 0.0f);
    EXPECT_FALSE(bare->get_DropWhenPreempted());
    EXPECT_EQ(bare->get_VAlign(), 0);
    // Comparison looks at priority alone: two different objects with equal priority give 0, and 2
    // against 0 gives 1, so the smaller number sorts first.
    EXPECT_EQ(std::make_shared<FlasherBase>(Key("flashers.bare"))->CompareTo(bare), 0);
    EXPECT_THROW(bare->CompareTo(nullptr), NullReferenceError);
    Make("two", 2);
    EXPECT_EQ(flashers["two"]->CompareTo(bare), 1);
    EXPECT_EQ(bare->CompareTo(flashers["two"]), -1);
}

TEST_F(FlasherTest, KindsThatBuildTheirText) {
    Record("fmt", 0, 1.0f, 1.0f);
    Load(nlohmann::json::parse(R"({ "localization": { "hashes": { "7001": "Winner: {0}, then {1}" } },
        "records": [ { "key": "0x6071138e", "class": "fe_flashers" },
                     { "key": "flashers.lap", "class": "fe_flashers",
                       "attributes": [ { "key": "0x4a8d4b7d", "type": "uint32", "value": 7001 } ] } ] })"));
    EXPECT_EQ(GameCore::FormattedFlasher(Key("flashers.fmt"), std::string("Rival")).get_Text(), "fmt Rival");
    // The milestone text is the name and the number joined by a comma; a missing name leaves the
    // part before the comma empty.
    EXPECT_EQ(GameCore::MilestoneFlasher(std::string("A"), 7).get_Text(), "A,7");
    EXPECT_EQ(GameCore::MilestoneFlasher(std::nullopt, 12).get_Text(), ",12");
    // The lap-time format of the host is "{0}:{1:00}.{2:000}"; {1} stays as written.
    EXPECT_EQ(GameCore::TimeFlasher(Key("flashers.lap"), 83.456f).get_Text(), "Winner: 1:23.456, then {1}");
}

TEST_F(FlasherTest, ARespawnFlasherDismissedByTheFrontEndCancelsItself) {
    // With both limits off, time cannot cause the cancel, so the one in the last row comes from
    // the dismissal.
    Record("respawn", 0, -1.0f, -1.0f);
    Load(nlohmann::json::parse(R"({ "records": [ { "key": "0x8d38bda7", "class": "fe_flashers", "parent": "flashers.respawn" } ] })"));
    auto flasher = std::make_shared<GameCore::RespawnFlasher>(3000.0f);
    // Registered by hand because Make builds plain flashers only, while Run finds them through
    // this map.
    flashers["R"] = flasher;
    Run({
        {"add R", "", "R:idle"},
        {"update", "show R", "R:running"},
        {"dismissed R", "cancel R", "R:canceled"},
    });
    EXPECT_EQ(World().session.flashers.added.back().timer, 3000.0f);
}

// Power-up and shielded flashers choose their message by where the local player stands.
TEST_F(FlasherTest, PowerupAndShieldedMessagesFollowTheLocalPlayer) {
    // Three templates are chosen by the local player's place: 8001 when he is the first persona,
    // 8002 when he is the second, 8003 when he is neither. The bool says whether bystanders get a
    // message at all. The record under the fixed key is the one ShieldedFlasher takes its
    // templates from; its constructor argument only supplies the name put into them.
    Load(nlohmann::json::parse(R"({
        "localization": { "hashes": { "8001": "You hit {0}", "8002": "{0} hit you", "8003": "{0} was hit",
                                      "8004": "Shield {0}" , "8005": "nitro" } },
        "records": [
          { "key": "flashers.powerup", "class": "fe_flashers", "attributes": [
            { "key": "0xace8396e", "type": "uint32", "value": 8001 }, { "key": "0x3e014e23", "type": "uint32", "value": 8002 },
            { "key": "0x8c3e6a58", "type": "uint32", "value": 8003 }, { "key": "0x1a8021d1", "type": "bool", "value": true },
            { "key": "0x09ac7cf0", "type": "float", "value": -1.0 } ] },
          { "key": "flashers.quiet", "class": "fe_flashers", "parent": "flashers.powerup",
            "attributes": [ { "key": "0x1a8021d1", "type": "bool", "value": false } ] },
          { "key": "0xb174c5a7", "class": "fe_flashers", "parent": "flashers.powerup" },
          { "key": "flashers.nitro", "class": "fe_flashers", "attributes": [ { "key": "0x4a8d4b7d", "type": "uint32", "value": 8005 } ] }
        ] })"));
    // Two local players, only so that the two widenings of a persona id can be told apart:
    // 0x80000001 widened without sign is "High", with sign "MeToo".
    auto& registry = *engine->get_OpponentManager();
    auto& host = World().gameplay;
    // Creates the driver in the host and registers a wrapper of the matching kind, so that persona
    // lookups can find it and tell local from remote.
    auto join = [&](gchost::OpponentKind kind, int64_t persona, const char* name) {
        gchost::HostOpponent& driver = host.AddOpponent(kind, persona, name);
        if (kind == gchost::OpponentKind::LocalHuman) registry.AddLocalHumanOpponent(GameCore::InternalLocalHumanOpponent::FromPointer(&driver));
        else registry.AddRemoteHumanOpponent(GameCore::InternalRemoteHumanOpponent::FromPointer(&driver));
    };
    join(gchost::OpponentKind::LocalHuman, 5, "Me");
    join(gchost::OpponentKind::RemoteHuman, 6, "Rival");
    join(gchost::OpponentKind::RemoteHuman, 0x80000001LL, "High");
    // -0x7fffffff is 0x80000001 read as a signed 32-bit number, while "High" above is the same
    // bits read as unsigned.
    join(gchost::OpponentKind::LocalHuman, -0x7fffffffLL, "MeToo");

    const uint32_t powerup = Key("flashers.powerup"), quiet = Key("flashers.quiet");
    // The High row also pins the widening: read with its sign, the second id would be the local
    // player MeToo and the text would be "Rival hit you".
    const struct {
        uint32_t record, first, second;
        const char* text;
        bool queued;
    } powerups[] = {
        {powerup, 5, 99, "You hit Me", true},  // the other is unknown: the player's own name
        {powerup, 5, 5, "You hit Me", true},
        {powerup, 6, 5, "Rival hit you", true},
        {powerup, 6, 0x80000001u, "High was hit", true},  // a bystander, with the second's name
        {quiet, 6, 0x80000001u, "", false},              // bystanders are not told: the record's text
        {powerup, 98, 99, "", false},                    // nobody known
    };
    for (const auto& c : powerups) {
        SCOPED_TRACE(c.text);
        // Create queues the flasher itself when there is a message to show, so a valid id
        // afterwards is the sign that it did.
        auto flasher = GameCore::PowerupFlasher::Create(c.record, c.first, c.second);
        EXPECT_EQ(flasher->get_Text(), c.text);
        EXPECT_EQ(flasher->get_Id() != -1, c.queued);
    }
    const uint32_t nitro = Key("flashers.nitro");
    EXPECT_EQ(GameCore::ShieldedFlasher(nitro, 5, 6).get_Text(), "You hit nitro");
    EXPECT_EQ(GameCore::ShieldedFlasher(nitro, 6, 5).get_Text(), "nitro hit you");
    // Unknown personas still give the bystander text here, unlike the power-up flasher, because
    // the name comes from the record and not from a player.
    EXPECT_EQ(GameCore::ShieldedFlasher(nitro, 98, 99).get_Text(), "nitro was hit");
    // The persona parameters are signed here, so the same bits now find MeToo, a local player, and
    // select the first template.
    GameCore::ShieldedFlasher shielded(nitro, static_cast<int32_t>(0x80000001u), 6);
    EXPECT_EQ(shielded.get_Text(), "You hit nitro") << "widened with its sign: MeToo";
    EXPECT_EQ(shielded.get_Id(), -1) << "its maker queues it";
}

// Needs no fixture, since Split is pure arithmetic. The time is rounded to whole milliseconds
// before it is split, so 59.9996 becomes 60000 ms and carries into the minute, giving 1:00.000.
// 3725.5 is 1 h 2 min 5.5 s and the hour is dropped. A negative time puts the sign on each
// non-zero part, and NaN counts as zero.
TEST(FormatTime, RoundsToMillisecondsAndDropsHours) {
    const struct {
        float seconds;
        GameCore::FormatUtils::Parts parts;
    } cases[] = {
        {83.456f, {1, 23, 456}},   {59.9996f, {1, 0, 0}}, {59.9994f, {0, 59, 999}}, {3725.5f, {2, 5, 500}},
        {0.0005f, {0, 0, 1}},      {0.00049f, {0, 0, 0}}, {-1.5f, {0, -1, -500}},   {0.0f, {0, 0, 0}},
        {std::numeric_limits<float>::quiet_NaN(), {0, 0, 0}},
        {std::numeric_limits<float>::infinity(), GameCore::FormatUtils::Split(1e12f)},  // the limit, not a crash
    };
    for (const auto& c : cases) EXPECT_EQ(GameCore::FormatUtils::Split(c.seconds), c.parts) << c.seconds;
}

// Seconds are padded to two digits and milliseconds to three, as in 2:05.500; the minutes are not
// padded.
TEST_F(FlasherTest, FormatTimeUsesTheLapTimeFormatReadAtStartUp) {
    EXPECT_EQ(GameCore::FormatUtils::FormatTime(83.456f), "1:23.456");
    EXPECT_EQ(GameCore::FormatUtils::FormatTime(3725.5f), "2:05.500");
}

}  // namespace
}  // namespace gamecore::testing
