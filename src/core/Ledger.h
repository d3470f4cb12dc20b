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
// A give-back whose engine call fails is not lost: whoever ran it hands it, with what it needs
// kept alive (the event and entrant its undo refers to, which the event's end lets go of),
// to the give-backs tried again (GiveBackLater). The end of every frame of the engine's update
// (the one under way included; see EndTraceFrame) tries each of them again, in the order they
// failed, until it goes through, and then lets go of it: each is given back once, and a frame
// with none waiting pays for one test.

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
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
};

struct LedgerKey {
    Taken what = Taken::Driver;
    const void* whose = nullptr;  // the entrant, car or timer; null for the one thing of its kind
    uint64_t which = 0;           // a slot's or gadget's hash, a points-of-interest key
    bool operator==(const LedgerKey&) const = default;
};

/// How to give one thing back.
class Undo {
public:
    virtual ~Undo() = default;
    virtual void GiveBack() = 0;
};

/// An undo that makes one call (which holds what it needs).
class UndoCall final : public Undo {
public:
    explicit UndoCall(std::function<void()> call) : Call(std::move(call)) {}
    void GiveBack() override { Call(); }

private:
    std::function<void()> Call;
};

/// What a give-back tried again needs kept alive.
using KeptAlive = std::vector<std::shared_ptr<const void>>;

/// Hands a give-back that failed to those tried again at the end of each frame, with
/// what it needs kept alive and a text that names it for the trace; one already waiting stays
/// as it is.
void GiveBackLater(std::shared_ptr<Undo> undo, KeptAlive kept, std::string what);
/// A give-back waiting to be tried again.
struct WaitingGiveBack {
    std::shared_ptr<Undo> undo;
    KeptAlive kept;
    std::string what;
};
/// Tries each waiting give-back again, in the order they failed; one that goes through is
/// traced and let go of, one that fails again waits for the next frame's end. A call nested in it
/// (a frame the host runs from inside one of the engine calls) tries what waits besides.
/// Out of line: the frame's end calls it only when a give-back waits.
[[gnu::noinline]] void RetryGiveBacks() noexcept;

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
    /// Records the change about to be made (nothing for a step built outside any graph).
    /// The undo is made only when there is a ledger to hold it, and outside any body being
    /// built (it belongs to no graph's run). Whether the step is to make the change: not
    /// once its ledger has given back or gone (its graph has ended, and nothing would give
    /// it back).
    template <typename MakeUndo>
    [[nodiscard]] bool Took(const LedgerKey& key, MakeUndo&& makeUndo) {
        if (!InGraph) return true;
        std::shared_ptr<Ledger> ledger = Ledger_.lock();
        if (ledger == nullptr || ledger->get_GaveBack()) return false;
        if (!ledger->Holds(key)) RecordUndo(*ledger, key, makeUndo);
        return true;
    }
    /// Records a change the step has just made (nothing for a step built outside any graph);
    /// a ledger that has given back gives it back at once (see Ledger::Record), and so does
    /// one that has gone.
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
