#pragma once
// What an event has taken of the world outside the module, with how to give each thing
// back: one ledger per entrant graph (and whatever it nests), and one per event for what its
// flow's set-up takes (the loading screen, the drivers the grid prepares) until an entrant's
// graph takes it over (see GameCore::Event::get_Ledger). The step that makes a change
// (shows a HUD gadget, moves the camera, turns ghosting on, launches a police pursuit, pins
// a car or overrides its controls, loads a behaviour, starts a game timer) records an entry
// at that moment, with its undo; the step that gives the thing back in the graph's own run
// settles the entry. When the graph ends, by any path, the ledger gives back what it still
// holds, newest first, each entry once: it is taken out before its undo runs, so an undo
// that reaches the engine, where the host may end the event again, never runs twice, and a
// failed undo (handed to the caller) does not keep the others from running; nor does a
// failure of the caller's own announcement or handling (their texts read from the engine),
// and an undo whose failure the caller could not handle is still tried again. A ledger that
// has given back what its graph took records nothing more: a step that would take something
// then does not make its change (or, for a change already made, gives it back at once). A
// step that gives a thing back gives back only what its ledger still holds.
//
// The steps find their ledger as they are built: an entrant graph makes its body with its
// ledger as the one being built (BuildScope), and an event's flow its set-up with the
// event's, and each recording step keeps it, weakly (the graph or the event owns both). A step built outside any graph (free roam's) keeps none and records
// nothing. The scope is seen by the host call that made it only: what a call the host makes
// from inside an engine call of the build builds (a frame, a new game flow, a runner's
// workflow) belongs to no graph of it.
//
// An entry is known by what was taken and whose: a second change of a thing already held
// keeps the first entry (its undo gives back the world as it was before the first).
//
// A give-back is a list of engine calls (GiveBackCall): each that goes through is never made
// again by the same give-back, however often it runs (its ledger's end, its own step, the
// tries again below), and one that fails does not keep the others from being made; the
// give-back then fails with the first error, and a run of it once all its calls have gone
// through makes none. A give-back whose engine call fails is not lost: whoever ran it hands
// it, with what it needs kept alive (the event and entrant its undo refers to, which the
// event's end lets go of), to the give-backs tried again (GiveBackLater). The end of every
// frame of the engine's update (the one under way included; see EndTraceFrame) tries each of
// them again, in the order they failed, until it goes through, and then lets go of it: each
// is given back once, and a frame with none waiting pays for one test.
//
// A waiting give-back names the engine thing it gives back (EngineThing: a driver, a car, a
// HUD gadget by the engine object's handle; the loading screen as the one of its kind), and
// it never gives back a later take of it: when that thing is taken again (a step records the
// take in its ledger, for the next event or the same graph again, a step outside any graph
// takes it (free roam's, which records nothing), or a new event takes the engine's event, its
// objective monitor and the course of the world), and before the engine
// object is disposed (the engine-side event's dispose), what waits to give it back is made
// first, once, and let go of whether or not it goes through (MakeWaitingFirst).

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace gamecore {

/// The kinds of things an event takes.
enum class Taken : uint8_t {
    Driver,            // the entrant's driver, prepared for the event (cleaned up after it)
    LoadingScreen,     // the loading screen the event's set-up put up
    Keyboard,          // the player's keyboard, off while the event loads
    Pin,               // the entrant's car pinned in place
    Control,           // a car under a control override
    Hud,               // the event's HUD gadgets of the local player
    Gadget,            // one named HUD gadget switched
    PostRaceScreen,    // the post-race screen
    PointsOfInterest,  // points of interest shown
    Behavior,          // a behaviour loaded into the driver
    Pursuit,           // a police pursuit launched
    Camera,            // the camera away from the player's own
    Ghosting,          // the player's car as a ghost
    Timer,             // a game timer started
    EngineEvent,       // the engine-side event (only as an engine thing: see EngineThing)
    ObjectiveMonitor,  // the engine's objective monitor (likewise)
    Course,            // the world set up for the event: triggers, route, barriers, track layout, minimap, collisions, camera bounds
};

struct LedgerKey {
    Taken what = Taken::Driver;
    const void* whose = nullptr;  // the entrant, car or timer; null for the one thing of its kind
    uint64_t which = 0;           // a slot's or gadget's hash, a points-of-interest key
    bool operator==(const LedgerKey&) const = default;
};

/// The engine thing a give-back gives back, by the engine's own identity: the kind, the
/// engine object's handle (null for the one thing of its kind, such as the loading screen)
/// and what of it (a gadget's or a behaviour slot's name hash, a points-of-interest key).
struct EngineThing {
    Taken what = Taken::Driver;
    const void* handle = nullptr;
    uint64_t which = 0;
    /// Whether a take of `taken` takes this thing too: the same kind and what, and the same
    /// engine object, or any of the kind when the take names none.
    [[nodiscard]] bool TakenBy(const EngineThing& taken) const {
        return what == taken.what && which == taken.which && (taken.handle == nullptr || handle == taken.handle);
    }
};

/// What a give-back has made of its engine calls (see GiveBackCall): once all have gone
/// through in one run, the give-back is done and a later run makes none; after a run in
/// which one failed, the calls that went through. A run of up to eight calls takes no memory
/// from the heap unless one fails.
class CallsMade {
public:
    /// Runs `work` (the give-back's calls) as a run of the give-back, then fails with the first
    /// call that failed; nothing when it is done already.
    template <typename Work>
    void Run(Work&& work) {
        if (Done) return;
        Scope scope(*this);
        work();
        scope.Finish();
    }
    /// From the start again: a new give-back of the same thing.
    void Forget() {
        Made.clear();
        Done = false;
    }

    /// One engine call, known by its site and what it is made for.
    struct Call {
        const void* site;
        uint64_t which;
        bool operator==(const Call&) const = default;
    };
    /// The run under way (see GiveBackCall); null outside any run, and in a host call made
    /// from inside one of its engine calls.
    class Scope;
    static Scope* Current();

    class Scope {
    public:
        explicit Scope(CallsMade& made);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
        /// Whether the call was made, in this run or an earlier one.
        [[nodiscard]] bool Made(const Call& call) const;
        void NoteMade(const Call& call);
        void NoteFailed() noexcept;
        [[nodiscard]] uint32_t get_Failures() const { return Failures; }
        /// Ends the run: done when no call failed, else what went through is kept and the
        /// first error goes on.
        void Finish();

    private:
        static constexpr size_t kInRun = 8;
        CallsMade& Of;
        Call InRun[kInRun];  // made in this run (then kept by the give-back only when one fails)
        size_t InRunCount = 0;
        std::exception_ptr FirstError;
        uint32_t Failures = 0;
        Scope* Previous;
        uint32_t PreviousEntries;
    };

private:
    std::vector<Call> Made;  // went through in runs that failed
    bool Done = false;
};

/// Makes one engine call of a give-back. In a run of a give-back (CallsMade::Run, in the host
/// call that runs it) a call that went through in an earlier run is not made again, and one
/// that fails is noted and does not stop those after it: the run fails with the first error
/// once all are tried. A call whose work itself makes calls of the give-back counts as made
/// only when none of them failed. Outside any run the call is simply made. `site` names the
/// call (a text of the caller's, by address), `which` tells apart the calls of one site.
template <typename MakeCall>
void GiveBackCall(const char* site, uint64_t which, MakeCall&& call) {
    CallsMade::Scope* run = CallsMade::Current();
    if (run == nullptr) {
        call();
        return;
    }
    const CallsMade::Call made{site, which};
    if (run->Made(made)) return;
    const uint32_t failures = run->get_Failures();
    try {
        call();
    } catch (...) {
        run->NoteFailed();
        return;
    }
    if (run->get_Failures() == failures) run->NoteMade(made);
}

/// How to give one thing back.
class Undo {
public:
    virtual ~Undo() = default;
    /// Gives the thing back, or what is left of it to give back: each of its calls that went
    /// through in an earlier run is not made again, and a failing one keeps none of the others
    /// from being made (the first error goes on once all are tried); nothing once the
    /// thing has been given back whole.
    void GiveBack() {
        Made.Run([this] { Calls(); });
    }
    /// The engine thing it gives back; none for a thing of the module's own (a game timer).
    [[nodiscard]] virtual std::optional<EngineThing> Gives() const { return std::nullopt; }

protected:
    /// The give-back's engine calls, each that stands on its own made through GiveBackCall.
    virtual void Calls() = 0;
    /// What the give-back has made of its calls.
    CallsMade Made;
};

/// An undo that makes one call (which holds what it needs).
class UndoCall final : public Undo {
public:
    explicit UndoCall(std::function<void()> call, std::optional<EngineThing> thing = std::nullopt)
        : Call(std::move(call)), Thing(thing) {}
    [[nodiscard]] std::optional<EngineThing> Gives() const override { return Thing; }

protected:
    void Calls() override { Call(); }

private:
    std::function<void()> Call;
    std::optional<EngineThing> Thing;
};

/// What a give-back tried again needs kept alive.
using KeptAlive = std::vector<std::shared_ptr<const void>>;

/// Hands a give-back that failed to those tried again at the end of each frame, with
/// what it needs kept alive and a text that names it for the trace; one already waiting stays
/// as it is. It waits as a give-back of the engine thing it names (Undo::Gives).
void GiveBackLater(std::shared_ptr<Undo> undo, KeptAlive kept, std::string what);
/// A give-back waiting to be tried again.
struct WaitingGiveBack {
    std::shared_ptr<Undo> undo;
    KeptAlive kept;
    std::string what;
    std::optional<EngineThing> thing;  // what it gives back (none: a thing of the module's own)
};
/// Tries each waiting give-back again, in the order they failed; one that goes through is
/// traced and let go of, one that fails again waits for the next frame's end. Each of the round
/// waits until it is made, so a take of its thing from inside an engine call of the round (a
/// frame the host runs there) makes it first, as it would outside; such a frame tries what
/// waits besides.
/// Out of line: the frame's end calls it only when a give-back waits.
[[gnu::noinline]] void RetryGiveBacks() noexcept;
/// The engine thing is taken again, or its engine object is about to be disposed (`why`
/// says which, for the trace): each waiting give-back of it (see EngineThing::TakenBy) is
/// made now, once, in the order they failed, and let go of whether or not it goes through, so
/// that none gives back the later take or calls the object after its dispose.
void MakeWaitingFirst(const EngineThing& taken, const char* why) noexcept;
/// The same for the thing `taking` gives back (a new take's undo), when it names one.
void MakeWaitingFirst(const Undo& taking) noexcept;
/// Whether any give-back waits to be tried again.
[[nodiscard]] bool GiveBacksWait() noexcept;

class Ledger {
public:
    /// Records a change with its undo, unless the thing is already held. A ledger that has
    /// given back (see get_GaveBack) keeps nothing more: the undo of a change made then is
    /// run at once.
    void Record(const LedgerKey& key, std::shared_ptr<Undo> undo);
    /// The thing has been given back by a step of the graph: its entry goes, undone by no one.
    /// Whether the ledger held it.
    bool Settle(const LedgerKey& key);
    [[nodiscard]] bool Holds(const LedgerKey& key) const;
    [[nodiscard]] bool Empty() const { return Entries.empty(); }
    /// Whether the ledger has given back what its graph took (GiveBackAll): it keeps nothing
    /// more.
    [[nodiscard]] bool get_GaveBack() const { return GaveBack; }

    /// Gives back every thing still held, newest first, each once: `announce()` before the
    /// first, and an undo that fails goes to `failed(undo, error)` (the undo as a reference,
    /// or as the shared pointer when `failed` takes one, to be handed to GiveBackLater) while
    /// the rest still run. From the first on the ledger keeps nothing more (see get_GaveBack).
    template <typename Announce, typename Failed>
    void GiveBackAll(Announce announce, Failed failed) {
        GaveBack = true;
        bool announced = false;
        while (!Entries.empty()) GiveBackNewest(announced, announce, failed);
    }

    /// Gives back, newest first, what was recorded after the thing, then settles it (nothing
    /// when it is not held): a thing taken later that depends on it goes back before it.
    /// While steps of the keeper's run that give things back are still to run (see
    /// set_StepsPending), the later things are left to them, and to the keeper's end.
    /// Whether the ledger held the thing until then.
    template <typename Announce, typename Failed>
    bool GiveBackSince(const LedgerKey& key, Announce announce, Failed failed) {
        bool announced = false;
        const bool pending = StepsPending && StepsPending();
        while (!pending && Holds(key) && !(Entries.back().key == key)) GiveBackNewest(announced, announce, failed);
        return Settle(key);
    }

    /// Tells whether steps that settle entries are still to run (none: never).
    void set_StepsPending(std::function<bool()> pending) { StepsPending = std::move(pending); }

    /// The ledger of the body being built (null: none), for the host call that is building
    /// it; a call the host makes from inside one of the build's engine calls builds for none.
    static std::shared_ptr<Ledger> Building();
    /// Makes `ledger` the one being built for the scope's life, in the host call under way.
    class BuildScope {
    public:
        explicit BuildScope(const std::shared_ptr<Ledger>& ledger);
        ~BuildScope();
        BuildScope(const BuildScope&) = delete;
        BuildScope& operator=(const BuildScope&) = delete;

    private:
        std::weak_ptr<Ledger> previous_;
        uint32_t previousEntries_ = 0;
    };

private:
    /// Takes the newest entry out, then gives it back (so an undo that reaches the ledger
    /// cannot run it again), after `announce()` when it is the first of the round.
    template <typename Announce, typename Failed>
    void GiveBackNewest(bool& announced, Announce& announce, Failed& failed) {
        std::shared_ptr<Undo> undo = std::move(Entries.back().undo);
        Entries.pop_back();
        if (!announced) {
            announced = true;
            try {
                announce();
            } catch (...) {  // the line is lost (its text read from the engine); the give-backs go on
            }
        }
        try {
            undo->GiveBack();
        } catch (const std::exception& error) {
            try {
                if constexpr (std::is_invocable_v<Failed&, const std::shared_ptr<Undo>&, const std::exception&>) failed(undo, error);
                else failed(*undo, error);
            } catch (...) {  // the failure could not be handled as asked: the give-back is still tried again
                GiveBackLater(undo, {}, "a give-back");
            }
        }
    }

    struct Entry {
        LedgerKey key;
        std::shared_ptr<Undo> undo;
    };
    std::vector<Entry> Entries;  // oldest first
    std::function<bool()> StepsPending;
    bool GaveBack = false;
};

/// A step that records into, or settles entries of, the ledger of the graph that built it.
///
/// A step built in a graph keeps that graph's ledger, and a step built outside any graph
/// keeps none; the two are told apart by what the step was built with, never by whether the
/// ledger can still be reached. A ledger that has gone (its graph has ended, and its owners
/// let go of it) holds nothing: a step of its graph acts as for a ledger that has given
/// back everything (it makes no change, gives nothing back, and a change it has made already
/// is given back at once).
class KeepsLedger {
public:
    /// Records into the ledger of `other` (a step made at run time by one built in a graph).
    void KeepLedgerOf(const KeepsLedger& other) {
        Ledger_ = other.Ledger_;
        InGraph = other.InGraph;
    }

protected:
    KeepsLedger() {
        std::shared_ptr<Ledger> building = Ledger::Building();
        Ledger_ = building;
        InGraph = building != nullptr;
    }
    /// Whether the step was built in a graph or an event's flow (it keeps its ledger), not
    /// outside any (a step of free roam's, or an undo).
    [[nodiscard]] bool get_BuiltInGraph() const { return InGraph; }
    /// Records the change about to be made (nothing for a step built outside any graph),
    /// after making first what still waits to give back an earlier take of the same engine
    /// thing (see MakeWaitingFirst), by any step, one built outside any graph too. The undo is made only when there is a ledger to hold it,
    /// and outside any body being built (it belongs to no graph's run). Whether the step is
    /// to make the change: not once its ledger has given back or gone (its graph has ended,
    /// and nothing would give it back).
    template <typename MakeUndo>
    [[nodiscard]] bool Took(const LedgerKey& key, MakeUndo&& makeUndo) {
        if (!InGraph) {
            // Recorded nowhere, the take still comes after what waits to give back an earlier
            // take of the same thing (an event's), never before it.
            if (GiveBacksWait())
                if (const std::shared_ptr<Undo> undo = MakeUndoOutside(makeUndo)) MakeWaitingFirst(*undo);
            return true;
        }
        std::shared_ptr<Ledger> ledger = Ledger_.lock();
        if (ledger == nullptr || ledger->get_GaveBack()) return false;
        if (ledger->Holds(key)) return true;
        std::shared_ptr<Undo> undo = MakeUndoOutside(makeUndo);
        if (undo == nullptr) return true;
        // A give-back of an earlier take of the same thing still waiting is made before this
        // change, never after it; it reaches the engine, where the host may end the graph.
        MakeWaitingFirst(*undo);
        if (ledger->get_GaveBack()) return false;
        ledger->Record(key, std::move(undo));
        return true;
    }
    /// Records a change the step has just made (nothing for a step built outside any graph);
    /// a ledger that has given back gives it back at once (see Ledger::Record), and so does
    /// one that has gone. For a thing of the module's own (a game timer): made already, the
    /// change comes after any give-back of an earlier take, which it does not look for.
    template <typename MakeUndo>
    void TookAlready(const LedgerKey& key, MakeUndo&& makeUndo) {
        if (!InGraph) return;
        std::shared_ptr<Ledger> ledger = Ledger_.lock();
        if (ledger == nullptr) {  // nothing would give it back: it goes back now
            if (const std::shared_ptr<Undo> undo = MakeUndoOutside(makeUndo)) undo->GiveBack();
            return;
        }
        if (!ledger->Holds(key)) RecordUndo(*ledger, key, makeUndo);
    }
    /// The thing is given back: its entry is settled. Whether the ledger held it.
    bool GaveBack(const LedgerKey& key) {
        if (!InGraph) return false;
        std::shared_ptr<Ledger> ledger = Ledger_.lock();
        return ledger != nullptr && ledger->Settle(key);
    }
    /// For a step that gives back only what its graph took: its entry is settled. Whether
    /// the step is to give the thing back: its ledger held it (a thing the ledger no longer
    /// holds, or a ledger that has gone, has been given back already), or the step keeps no
    /// ledger (built outside any graph, it gives back what it is told to).
    [[nodiscard]] bool GivesBack(const LedgerKey& key) {
        if (!InGraph) return true;
        std::shared_ptr<Ledger> ledger = Ledger_.lock();
        return ledger != nullptr && ledger->Settle(key);
    }
    /// The same, after giving back what was taken since (see Ledger::GiveBackSince).
    template <typename Announce, typename Failed>
    [[nodiscard]] bool GiveBackSince(const LedgerKey& key, Announce announce, Failed failed) {
        if (!InGraph) return true;
        std::shared_ptr<Ledger> ledger = Ledger_.lock();
        return ledger != nullptr && ledger->GiveBackSince(key, announce, failed);
    }

private:
    /// Makes the undo outside any body being built (it belongs to no graph's run), and
    /// records it.
    template <typename MakeUndo>
    static void RecordUndo(Ledger& ledger, const LedgerKey& key, MakeUndo& makeUndo) {
        ledger.Record(key, MakeUndoOutside(makeUndo));
    }
    template <typename MakeUndo>
    static std::shared_ptr<Undo> MakeUndoOutside(MakeUndo& makeUndo) {
        Ledger::BuildScope outside(nullptr);
        return makeUndo();
    }

    std::weak_ptr<Ledger> Ledger_;
    bool InGraph = false;  // built in a graph's body: it keeps that graph's ledger
};

}  // namespace gamecore
