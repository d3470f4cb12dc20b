#pragma once
// gamecore-host as a library: the command line, the start-up order and the frame loop, so
// that tests can drive a whole run in process. main.cpp only forwards to RunHost.
//
// A run: parse the command line; bind the peer link; read the scenario into the world;
// load the module with dlopen and start it through its records (runtime services, static
// initialisation, entry); make the frame drivers; run the frames; print the result.
//
// Per frame, in this order: the peer link is polled (records from the other players wait
// for the module's next fetch), then every frame driver runs, in the order they were added.
// Linked hosts keep frame pace: before the first frame each waits until every peer is
// there, after each frame until every peer has finished it too, and after the last frame
// until every peer is done; then the drivers end and the result is printed (a readable
// account, or the JSON document with --json). A peer that says nothing for the peer timeout
// after the first frame is lost: the host marks its player disconnected, as an engine does
// when a player leaves the session, and the run goes on for everyone else.

#include <chrono>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "runtime/PrintableText.h"

namespace gchost {

class EventRuns;
class LinkedSessions;
class Module;
class PeerLink;
struct HostContext;

struct HostOptions {
    std::string modulePath;
    std::optional<std::string> scenarioPath;
    std::optional<int64_t> frames;  // frames to run after start-up; unset: the scenario's, or 0
    double step = 1.0 / 60.0;    // the fixed frame time in seconds
    bool realtime = false;       // let each frame last `step` seconds of wall time
    bool json = false;           // one JSON document at the end instead of the plain trace
    bool journal = false;        // keep the journal of engine calls and print it at the end
    std::optional<uint16_t> listenPort;  // the peer link, when there is one
    std::vector<uint16_t> peerPorts;
    std::chrono::milliseconds peerTimeout{30000};   // a peer silent this long mid-run is lost
    std::chrono::milliseconds startTimeout{30000};  // the peers not there this long after start-up fail the run
    bool dumpWorkflows = false;  // engine loop: trace the running workflows after the last frame
    bool netProbe = false;       // link test: exchange probe records instead of running the engine
    bool runsOnlyLinked = false;  // the scenario plays its part only linked with a peer: alone its event may not end
    bool untilOutOfEvent = false;  // the frames end after the scenario's last timed action: run on until the game flow leaves an event that completed
};

/// Parses the arguments that follow the program name. Nothing, with the reason in `error`,
/// for a usage error; `help` is set for --help. `defaultModule` is the module loaded when
/// there is no --module; without one, --module is required.
std::optional<HostOptions> ParseHostArguments(std::span<const std::string> arguments, std::string& error,
                                              bool* help = nullptr, const std::string& defaultModule = {});
/// The usage text.
std::string HostUsage();

/// A list of the --json document written an item at a time, each item made only as it is
/// written, so that the document never holds the whole list: every packet handed over.
struct ReportedList {
    std::string key;  // its member's name in the document
    size_t count = 0;
    std::function<nlohmann::json(size_t)> item;
};

/// The members of the run's document that are made: every one for --json, or only those the
/// plain account reads. A member that is not wanted is not built at all.
class DocumentMembers {
public:
    /// Every member.
    DocumentMembers() = default;
    /// Only the members named.
    explicit DocumentMembers(std::span<const char* const> only) : only_(only), all_(false) {}
    [[nodiscard]] bool Wants(std::string_view member) const;
    /// How the members give the names the scenario gave keys: whole in the --json document,
    /// shown in the plain account's.
    [[nodiscard]] NameForm Names() const { return all_ ? NameForm::Whole : NameForm::Shown; }

private:
    std::span<const char* const> only_;
    bool all_ = true;
};

/// A part that runs once per frame: the engine object's update, a scenario's timed
/// actions, the link probe. A driver fails by throwing; the run then ends with exit code 1.
class FrameDriver {
public:
    virtual ~FrameDriver() = default;
    /// After the module has started, before the first frame.
    virtual void Begin(HostContext& context) {}
    /// Once per frame, after the peer link was polled. `frame` counts from 0.
    virtual void Frame(HostContext& context, int64_t frame, double step) = 0;
    /// After the last frame (also when there were none).
    virtual void End(HostContext& context) {}
    /// Adds this driver's members of the run's document, those of them that are wanted.
    virtual void Report(nlohmann::json& document, const DocumentMembers& wanted) const {}
    /// Adds this driver's lists that the --json document writes an item at a time.
    virtual void ReportLists(std::vector<ReportedList>& lists) const {}
};

/// What a run offers the parts plugged into it.
struct HostContext {
    HostOptions& options;
    std::ostream& out;
    std::ostream& err;
    Module* module = nullptr;   // null until the module is loaded
    PeerLink* link = nullptr;   // null without --listen
    std::vector<std::unique_ptr<FrameDriver>> drivers;
    EventRuns* events = nullptr;  // the run's record of the events the module ran, when it keeps one
    LinkedSessions* sessions = nullptr;  // the sessions played with the peers, compared with theirs (with --listen)

    void AddDriver(std::unique_ptr<FrameDriver> driver) { drivers.push_back(std::move(driver)); }
};

/// The points where the other parts of the host plug in (see HostHooks.cpp).
struct HostHooks {
    /// Reads the scenario file into the world, before the module is loaded (its static
    /// initialisation already asks the engine for data). May change the options and add
    /// frame drivers. Fails by throwing. It fills TheWorld() in place and must not reset
    /// it: the peer link is already attached to TheWorld().net.
    std::function<void(const std::string& path, HostContext& context)> loadScenario;
    /// Makes the driver that creates, starts and updates the engine object, after the
    /// module has started; null when there is none.
    std::function<std::unique_ptr<FrameDriver>(HostContext& context)> makeEngineDriver;
    /// Loads the module named by --module; unset, the file is loaded with dlopen. Tests hand
    /// over the module linked into their own process.
    std::function<std::unique_ptr<Module>(const std::string& path)> loadModule;
    /// The module loaded when the command line names none; empty: --module is required.
    std::string defaultModule;
};

/// The hooks of this build.
HostHooks DefaultHostHooks();

/// How long linked hosts wait by default for word from a peer: before the first frame the
/// run then fails (--start-timeout); after it the peer is lost and its player disconnected
/// (--peer-timeout).
constexpr std::chrono::milliseconds kPeerPatience{30000};

/// The most frames a run may last: a day of frames at 60 a second. More is taken for a typo.
constexpr int64_t kMaxFrames = 24LL * 60 * 60 * 60;
/// The most frames a run whose length the scenario's last timed action set goes on for, when
/// the event's flow has completed by then and the game flow has yet to leave the event
/// (HostOptions::untilOutOfEvent): the game flow leaves it in the next frame.
constexpr int64_t kMaxFramesOutOfEvent = 60;
/// The longest frame step (--step): a day. The clock counts 100-ns ticks in 64 bits, so the
/// longest run of the longest steps (about 14,000 years) stays well within its range.
constexpr double kMaxStepSeconds = 86400.0;

/// Exit codes. A run stopped by a stop signal (SIGINT, SIGTERM, SIGHUP, SIGPIPE) exits with
/// 128 + the signal's number; a failure outranks the signal, and both outrank an event that
/// ended by a fault. A run whose
/// scenario's frames ran out with an event still running failed (unless the scenario plays
/// its part only linked and runs without a peer link).
constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
constexpr int kExitEventFaulted = 3;
constexpr int kExitSignalBase = 128;

/// One whole run; returns the exit code.
int RunHost(std::span<const std::string> arguments, std::ostream& out, std::ostream& err,
            const HostHooks& hooks = DefaultHostHooks());

/// The path of the running program.
std::string ExecutablePath();
/// The module a program at `executable` loads by default: libgamecore.so in the program's
/// own folder, else `builtModule` (a path relative to that folder: the module of the same
/// build tree) when it exists; empty when neither does.
std::string FindModuleBeside(const std::string& executable, const std::string& builtModule);

/// Text whose bytes are characters U+0000..U+00FF, as UTF-8 (for the JSON output).
std::string Latin1ToUtf8(std::string_view bytes);
/// Writes a message of the host on its error output: "gamecore-host: ", then the message (UTF-8)
/// as one line of printable text (runtime/PrintableText.h); flushed.
void Say(std::ostream& err, std::string_view message);

}  // namespace gchost
