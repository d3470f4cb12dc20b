#pragma once
// What a run of an event came to, for the end-of-run account: the game-flow states passed
// (read from the module's trace as it comes), each entrant's result in the last final-results
// packet the host received, and the verdicts the game-server stand-in sent.

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "runtime/PrintableText.h"

namespace gchost {

class Module;

/// The game flow's states in the order they were entered, from their trace lines, each read
/// whole ("CS: Stategraph Gameflow.StateGraph is transitioning from <state> to <state>", a
/// state one word, from the state entered last), so that no line carrying a driver's name reads
/// as one. With
/// `tellsSession`, the world's session hears each state the game flow enters, and of the
/// entrants' graphs and loading, from the lines of each tied to its entrant.
class GameflowStates {
public:
    explicit GameflowStates(bool tellsSession = false) : tellsSession_(tellsSession) {}
    /// Takes one trace line; only the game flow's, the entrant graphs' transitions and the
    /// entrants' loading count. True when the line moved the game flow into a state (the last
    /// of States()).
    bool Note(std::string_view line);
    [[nodiscard]] const std::vector<std::string>& States() const { return states_; }

    /// States kept: the first half of them and the latest, once a run has passed twice as many.
    static constexpr size_t kKeptStates = 16;

private:
    bool tellsSession_;
    std::vector<std::string> states_;
    std::optional<std::string> current_;  // the state entered last
};

/// Whether the entrant graph of that name has a loading step: a race's, a meeting place's and
/// a team escape's do ("Entrant X is loaded."), a pursuit's does not.
bool HasLoadingStep(std::string_view graph);

/// A graph of an entrant of the event begun last, while that event runs (the graphs of one that
/// ended wait for nothing), that has not completed, as the world's session knows it: its
/// entrant's name, the state it waits in (nothing when another entrant of the event has that
/// name, so that its lines are told of neither) and, for a graph with a loading step, whether
/// the entrant loaded. A graph of a shared name is given once for each
/// entrant of that name that the module has not cleaned up.
struct WaitingGraph {
    std::string graph, entrant;
    std::optional<std::string> state;
    std::optional<bool> loaded;
};
std::vector<WaitingGraph> WaitingGraphs();
/// "OpponentNormal: Player in running (not loaded)", as the module's text.
std::string WaitingText(const WaitingGraph& graph);

/// The events the module made through the engine and how each ended. An event is known by
/// what the module did through the engine: each creation asks the engine for its engine-side
/// event (GetInternalEvent), the module's event readies it (Ready) and holds it until that
/// engine-side event is disposed; its id and record are asked of the module's event
/// (get_EventId, get_CollectionKey) and its flow is the class its record names. The game flow's
/// run-event step runs each event it makes ("CS: Running Event Id : N", N the event's own id);
/// the host's script runs the events it creates itself. How an event ended rests on those
/// facts and on the module's lines that tell an event's end, each read whole, of the very
/// event (no free text, which a driver's name could shape): an event asked for and never
/// readied, made by the game flow's step and disposed before it ran, one the game flow entered
/// its event state for and left it without asking the engine for any (GameflowEntered), or one
/// the host's create got no event of (CreatedByHost), could not be created ("faulted"); one
/// whose flow ran ends as its flow completed ("Workflow Instance Completed: <its flow>";
/// "aborted" when the script's abort ended an entrant's race), faulted ("CS:
/// Event N ends: its flow faulted"), or as the module disposed it while its flow ran ("CS:
/// Event N ends: it was disposed"), and one disposed with none of these came to no end of its
/// own: its start failed ("faulted"). The module's lines with free text give only the words of
/// a fault so decided, each taken from the lines of that very creation, start or flow ("CS:
/// Event N could not be created: …", "… could not be started: …", "CS: Faulted activity …", the
/// host's "GameCore.Event.Create(…) failed: …").
/// One the script created and never ran is "created" while it lasts, then "disposed". What is
/// told of the events is as of the run's last frame (AtEnd). With `tellsSession`, it hears the
/// engine's events (GameplayState::eventAsked, eventReadied, eventDisposed) and tells the
/// world's session as they come which event runs, each event that begins and each driver
/// added to one ("CS: Adding opponent <name> to event"), so that the roster knows by identity
/// which joins raced.
class EventRuns {
public:
    explicit EventRuns(bool tellsSession = false);
    ~EventRuns();
    EventRuns(const EventRuns&) = delete;
    EventRuns& operator=(const EventRuns&) = delete;
    struct Run {
        int64_t eventId = 0;
        std::string flow;              // the flow's class; empty when not known
        // "created", "running", "completed", "aborted", "faulted" or "disposed"; until the next
        // event is asked for or the run's end, "asked" (asked for, not readied) or "ended" (its
        // engine-side event disposed once its flow ran, its completion still to be told)
        std::string outcome = "created";
        std::string fault;             // for "faulted": what failed
        std::string startFault;        // what the module traced of its start failing, while it was to start
        bool ran = false;              // its flow was started
        bool entrantsRan = false;      // an entrant graph traced a state of its own while it ran
        bool namedByKey = false;       // named by its record's key, not its id: it could not be created (the trace's or the host's key)
        bool byHost = false;           // the host's script created it, standing in for the game flow's run-event step
        bool creating = false;         // asked for during the host's create call, still under way
        bool aborted = false;          // the host's script aborted it while its flow ran, ending an entrant's race
        bool disposedRunning = false;  // traced as disposed while its flow ran
        bool createWords = false;      // its creation failed, and the module's words of why may still come
        // The engine's answers to the module's questions whether a driver is queued, from its
        // begin until the next event begins or the run's end: the drivers asked, and those queued.
        int64_t driversAsked = 0, driversQueued = 0;
        bool counting = false;         // its questions are still being counted
        int64_t askedBefore = 0, queuedBefore = 0;  // the answers given before it began
        // What the engine holds of it: its engine-side event, and the module's event (borrowed)
        // from Ready until that engine-side event's Dispose.
        const void* engineEvent = nullptr;
        void* event = nullptr;
        bool identified = false;       // its id and flow were asked of the module's event
        bool neverDisposed = false;    // the engine still held it at the run's last frame: it was never disposed
        size_t number = 0;             // its place among the run's events, from 0, in the order they came
    };
    /// The id and the flow of an event, as the module's event answers (see SetIdentify).
    struct Identity {
        int64_t eventId = 0;
        std::string flow;
    };
    /// How the module's event of a borrowed handle is asked its id and record (the host's
    /// calls of get_EventId and get_CollectionKey); the flow is the class the record names.
    void SetIdentify(std::function<Identity(void* event)> identify) { identify_ = std::move(identify); }
    /// Takes one trace line.
    void Note(std::string_view line);
    /// The module asked the engine for its engine-side event (GetInternalEvent): an event is
    /// being created.
    void Asked(const void* engineEvent);
    /// The engine readied an engine-side event with the module's event (Ready).
    void Made(const void* engineEvent, void* event);
    /// The engine-side event was disposed: the event that held it has ended.
    void Ended(const void* engineEvent);
    /// The game flow entered the state (GameflowStates::Note): one that leaves its event state
    /// with no event asked of the engine since it entered it made none, and the event it was to
    /// make could not be created (the module refused it before any engine call); the module's
    /// words of why are its first line of a creation that failed in between.
    void GameflowEntered(std::string_view state);
    /// The host's script calls GameCore.Event.Create: what is asked for until CreatedByHost is
    /// the script's.
    void CreatingByHost() { hostCreating_ = true; }
    /// The host's script created the event (GameCore.Event.Create answered it): it is the
    /// script's, and its id and flow are asked of it now. Null: the module refused to create
    /// the event of the record `eventKey`, whatever it asked the engine for: it could not be
    /// created, with the module's words of why (`failure`: what its failed entry traced after
    /// "failed: "), or none.
    void CreatedByHost(void* event, uint32_t eventKey = 0, const std::optional<std::string>& failure = std::nullopt);
    /// The host's script ran the event (the module took its Run call; the flow starts in the
    /// engine's next update).
    void RanByHost(void* event);
    /// The host's script aborted the event, and the abort ended an entrant's race.
    void AbortedByHost(void* event);
    /// The run's last frame has run: what is told of the events is as of then, not of the
    /// clean-up after it. An event the engine still holds then was never disposed.
    void AtEnd();
    /// The events kept: all of them, or in a run of many the first kKeptRuns / 2 and the latest.
    [[nodiscard]] const std::vector<Run>& Runs() const { return runs_; }
    /// Events left out between the first ones and the latest.
    [[nodiscard]] size_t LeftOut() const { return leftOut_; }
    /// The first of the run's events that ended by a fault (kept even when left out of Runs()),
    /// or null.
    [[nodiscard]] const Run* FirstFaulted() const;
    /// The first event that ended by a fault when it is among those left out of Runs(), or null.
    [[nodiscard]] const Run* FaultLeftOut() const;
    /// The id of the event running now, if any.
    [[nodiscard]] std::optional<int64_t> RunningId() const;
    /// The event the module's event is, while the engine holds it (from Ready to its
    /// engine-side event's Dispose); null otherwise.
    [[nodiscard]] const Run* HeldRun(const void* event) const;

    /// Events kept, at most.
    static constexpr size_t kKeptRuns = 16;

private:
    void Changed();  // tells the session which event runs now
    /// The event running now, or null.
    [[nodiscard]] const Run* RunningRun() const;
    /// The event the module's event is, while the engine holds it; null otherwise.
    Run* Held(const void* event);
    /// The running event (its flow started, not ended) of that id, while the engine holds it.
    Run* Running(int64_t eventId);
    Run& Add();
    /// Asks the module's event its id and flow, once.
    void Identify(Run& run);
    /// Its flow started: it begins (the session hears of it).
    void Begins(Run& run);
    /// Its flow completed (after an abort that ended an entrant's race: "aborted").
    static void FlowDone(Run& run) { run.outcome = run.aborted ? "aborted" : "completed"; }
    /// The next engine fact has come: an event asked for and not readied could not be created,
    /// and one whose engine-side event was disposed with no end of its flow told came to no
    /// end of its own; the module's words of a creation that failed come no more.
    void Conclude();
    /// The questions whether a driver is queued asked since the event counting them began are
    /// that event's (only one event runs at a time, and it asks them as it takes its entrants).
    void CountQuestions();
    bool tellsSession_;
    std::function<Identity(void*)> identify_;
    std::vector<Run> runs_;
    size_t leftOut_ = 0;
    size_t added_ = 0;          // events added so far
    std::optional<Run> faultedLeftOut_;  // the first faulted event among those left out
    std::string lastFault_;     // the last "CS: Faulted activity" line's text
    int64_t graphLinesSeen_ = 0;  // the session's graph lines tied to an entrant, when last looked at
    bool identifying_ = false;  // asking the module (its trace lines are taken as they come)
    bool hostCreating_ = false;  // the host's create call is under way
    bool gameflowInEvent_ = false;  // the game flow is in its event state
    bool askedInEventState_ = false;  // an event was asked of the engine (or readied) since it entered it
    std::optional<std::pair<int64_t, std::string>> refusedWords_;  // the module's first "could not be created" line since then
    bool atEnd_ = false;
};

/// Asks an event its id and flow, of the module's event itself (get_EventId, get_CollectionKey):
/// the two entries are looked up at the first question and held for the later ones.
std::function<EventRuns::Identity(void* event)> EventAsker(const Module& module);

/// The flow class the event record of that key names (the record the module reads under the
/// key, RecordTheModuleReads), as the scenario writes it; empty when it names none.
std::string FlowOfRecord(uint32_t eventKey);

/// The event as the host names it: its id ("1001"), or for one the trace named by its
/// record's key, the key with the scenario's name for it ("events.mini (0x784c605b)"), shown or
/// whole (NameForm).
std::string EventLabel(const EventRuns::Run& run, NameForm form = NameForm::Shown);

/// Why no entrant's graph ran in an event, from what the engine answered the module as it took
/// its entrants (Run::driversAsked, driversQueued), for an event still `running` at the run's end
/// or one whose flow ended: "no driver it asked was queued (an event takes only the drivers
/// queued, status 0x8)", "it asked no driver whether it was queued", "it took 4 queued drivers,
/// and none of their graphs had begun when the run ended".
std::string NoGraphRanText(int64_t driversAsked, int64_t driversQueued, bool running);

/// The name of a finish reason ("kReason_CrossedFinish"), or its value in hexadecimal.
std::string FinishReasonName(int64_t reason);
/// The values of the finish reasons the module names, lowest first.
std::vector<int64_t> FinishReasons();

/// {"gameflowStates": [...], "events": [...], "endedBy": ..., "results": {...} or null,
/// "verdicts": [...], "lostPeers": [...], "notRaced": [...], "actionsWithoutEffect": [...]}
/// (with "eventsLeftOut" and "faultLeftOut", the first event that ended by a fault when it is
/// among them, in a run of many events), from
/// the states, the events, what ended the run ("--frames", "scenario", "SIGINT", "SIGTERM" or
/// "failure") and what the world's roster, packet store, game-server stand-in, peer link and
/// record of the script hold; a run that gave no results also has "stalled": each entrant graph
/// that had not completed, with the state it was in. Without a peer `linked`, an entrant of the
/// results that is another player's copy has "copy": what the copy did, no peer driving it.
/// "notRaced" lists this machine's drivers whom no event begun after their join took (matched
/// by the driver's opponent id, not its name), but those made to leave, with why: not queued
/// when an event began ("notQueued", status without 0x8), joined while an event ran
/// ("joinedDuringEvent", an event takes its drivers as it begins), joined after the last event
/// began and still there ("joinedAfterLastEvent"), or an artificial driver the registry refused
/// ("refused"). "actionsWithoutEffect" lists the script's actions that did not take the effect
/// they are there for, with what each found, and whether the run ended before it could. The
/// names the scenario gave keys stand in its texts (an event's "record" and "fault", a refused
/// driver's "reason", an action's "found") as `names` asks: shown, for the plain account and
/// the error line, or whole, for the --json document.
nlohmann::json RunAccount(const GameflowStates& gameflow, const EventRuns& events, const std::string& endedBy, bool linked,
                          NameForm names = NameForm::Shown);

/// What the account shows the scenario cannot have meant, one line each: each driver of
/// "notRaced", and each action of "actionsWithoutEffect" (one the run ended before only when the
/// scenario's own frames ended it with no event still running). A run with any has failed.
std::vector<std::string> ScenarioMistakes(const nlohmann::json& account);

/// The readable form of a document's "account" (nothing when there is none).
void PrintRunAccount(const nlohmann::json& account, std::ostream& out);

}  // namespace gchost
