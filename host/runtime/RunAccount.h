#pragma once
// What a run of an event came to, for the end-of-run account: the game-flow states passed
// (read from the module's trace as it comes), each entrant's result in the last final-results
// packet the host received, and the verdicts the game-server stand-in sent.

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace gchost {

/// The game flow's states in the order they were entered, from their trace lines. With
/// `tellsSession`, the world's session hears each state the game flow enters, and of the
/// entrants' graphs and loading, from the lines of each tied to its entrant.
class GameflowStates {
public:
    explicit GameflowStates(bool tellsSession = false) : tellsSession_(tellsSession) {}
    /// Takes one trace line; only the game flow's, the entrant graphs' transitions and the
    /// entrants' loading count.
    void Note(std::string_view line);
    [[nodiscard]] const std::vector<std::string>& States() const { return states_; }

    /// States kept: the first half of them and the latest, once a run has passed twice as many.
    static constexpr size_t kKeptStates = 16;

private:
    bool tellsSession_;
    std::vector<std::string> states_;
};

/// Whether the entrant graph of that name has a loading step: a race's, a meeting place's and
/// a team escape's do ("Entrant X is loaded."), a pursuit's does not.
bool HasLoadingStep(std::string_view graph);

/// A graph of an entrant of the event begun last that has not completed, as the world's
/// session knows it: its entrant's name, the state it waits in (nothing when another entrant
/// of the event has that name, so that its lines are told of neither) and, for a graph with a
/// loading step, whether the entrant loaded. A graph of a shared name is given once for each
/// entrant of that name that the module has not cleaned up.
struct WaitingGraph {
    std::string graph, entrant;
    std::optional<std::string> state;
    std::optional<bool> loaded;
};
std::vector<WaitingGraph> WaitingGraphs();
/// "OpponentNormal: Player in running (not loaded)", as the module's text.
std::string WaitingText(const WaitingGraph& graph);

/// The events the module ran and how each ended, from its trace lines: an event starts at
/// "CS: Running Event Id : N" (its flow is the activity executed next), completes with its
/// flow ("Workflow Instance Completed: <flow>"), ends by a fault ("CS: Event N ends: its flow
/// faulted", "CS: Event N could not be started: …", "… could not be created: …"), or is stopped
/// when the game flow leaves its event state first; disposed when it does so after the
/// event's dispose ("CS: Event N ends: it was disposed"). One that none of these ended is
/// running. With `tellsSession`, it tells the world's session as they come which event runs,
/// each event that begins and each driver added to one ("CS: Adding opponent <name> to
/// event"), so that the roster knows by identity which joins raced.
class EventRuns {
public:
    explicit EventRuns(bool tellsSession = false) : tellsSession_(tellsSession) {}
    struct Run {
        int64_t eventId = 0;
        std::string flow;              // the flow's class; empty when not seen
        std::string outcome = "running";  // "running", "completed", "faulted", "stopped" or "disposed"
        std::string fault;             // for "faulted": what failed
        bool entrantsRan = false;      // an entrant graph traced a state of its own while it ran
        bool disposed = false;         // disposed while its flow ran; the game flow may not have left it yet
        bool namedByKey = false;       // the trace named it by its record's key (it could not be created), not its id
        bool byHost = false;           // the host's script ran it, standing in for the game flow's run-event step
    };
    /// Takes one trace line.
    void Note(std::string_view line);
    /// An event the host's script created and ran itself (the game flow's run-event step
    /// would have traced "CS: Running Event Id : N"): it runs from now with that flow, until its
    /// flow completes or faults, or DisposedByHost. The game flow's leaving its event state
    /// does not end it.
    void RunByHost(int64_t eventId, std::string flow);
    /// The host's script disposed the event of that id that it ran itself: one whose flow was
    /// still running was disposed before its flow completed.
    void DisposedByHost(int64_t eventId);
    /// The events kept: all of them, or in a run of many the first kKeptRuns / 2 and the latest.
    [[nodiscard]] const std::vector<Run>& Runs() const { return runs_; }
    /// Events left out between the first ones and the latest.
    [[nodiscard]] size_t LeftOut() const { return leftOut_; }
    /// The first event that ended by a fault (kept even when left out of Runs()), or null.
    [[nodiscard]] const Run* FirstFaulted() const;
    /// The id of the event running now, if any.
    [[nodiscard]] std::optional<int64_t> RunningId() const;

    /// Events kept, at most.
    static constexpr size_t kKeptRuns = 16;

private:
    void Changed();  // tells the session which event runs now
    Run* Running(int64_t eventId);
    Run& Add(int64_t eventId);
    bool tellsSession_;
    std::vector<Run> runs_;
    size_t leftOut_ = 0;
    std::optional<Run> faultedLeftOut_;  // the first faulted event, when it was left out
    bool flowNext_ = false;     // the next executed activity is the new event's flow
    std::string lastFault_;     // the last "CS: Faulted activity" line's text
};

/// The event as the host names it: its id ("1001"), or for one the trace named by its
/// record's key, the key with the scenario's name for it ("events.mini (0x784c605b)").
std::string EventLabel(const EventRuns::Run& run);

/// The name of a finish reason ("kReason_CrossedFinish"), or its value in hexadecimal.
std::string FinishReasonName(int64_t reason);
/// The values of the finish reasons the module names, lowest first.
std::vector<int64_t> FinishReasons();

/// {"gameflowStates": [...], "events": [...], "endedBy": ..., "results": {...} or null,
/// "verdicts": [...], "lostPeers": [...], "notRaced": [...], "actionsWithoutEffect": [...]}, from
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
/// they are there for, with what each found, and whether the run ended before it could.
nlohmann::json RunAccount(const GameflowStates& gameflow, const EventRuns& events, const std::string& endedBy, bool linked);

/// What the account shows the scenario cannot have meant, one line each: each driver of
/// "notRaced", and each action of "actionsWithoutEffect" (one the run ended before only when the
/// scenario's own frames ended it with no event still running). A run with any has failed.
std::vector<std::string> ScenarioMistakes(const nlohmann::json& account);

/// The readable form of a document's "account" (nothing when there is none).
void PrintRunAccount(const nlohmann::json& account, std::ostream& out);

}  // namespace gchost
