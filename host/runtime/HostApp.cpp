#include "runtime/HostApp.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <climits>
#include <cmath>
#include <exception>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <malloc.h>
#include <map>
#include <nlohmann/json.hpp>
#include <ostream>
#include <sstream>
#include <thread>
#include <utility>

#include "engine/Journal.h"
#include "linked/LinkedRun.h"
#include "linked/LinkedSessions.h"
#include "net/NetProbe.h"
#include "net/PeerLink.h"
#include "runtime/Module.h"
#include "runtime/PrintableText.h"
#include "runtime/RunAccount.h"
#include "runtime/Runtime.h"
#include "world/SessionStep.h"
#include "world/World.h"

namespace gchost {

// No run the command line allows can overflow the simulation clock's 64-bit tick stamp.
static_assert(kMaxStepSeconds <= static_cast<double>(kClockLongestStep) &&
                  kMaxFrames <= INT64_MAX / (kClockLongestStep * kClockTicksPerSecond),
              "the longest run of the longest steps must fit the clock");

bool DocumentMembers::Wants(std::string_view member) const {
    return all_ || std::find(only_.begin(), only_.end(), member) != only_.end();
}

namespace {

bool ParseInteger(const std::string& text, int64_t minimum, int64_t maximum, int64_t& value) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return false;
    size_t used = 0;
    try {
        long long parsed = std::stoll(text, &used, 10);
        if (used != text.size() || parsed < minimum || parsed > maximum) return false;
        value = parsed;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool ParsePositiveSeconds(const std::string& text, double& value) {
    if (text.empty() || !(std::isdigit(static_cast<unsigned char>(text[0])) || text[0] == '.')) return false;
    size_t used = 0;
    try {
        double parsed = std::stod(text, &used);
        if (used != text.size() || !std::isfinite(parsed) || parsed <= 0.0) return false;
        value = parsed;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

std::string HostUsage() {
    return "usage: gamecore-host [--module PATH] [options]\n"
           "  --module PATH      the gameplay module (libgamecore.so), loaded with dlopen; by default\n"
           "                     the one beside this program, or the one of its build tree\n"
           "  --scenario FILE    a scenario of scenarios/*.json, read into the world before start-up\n"
           "  --frames N         frames to run after start-up, at most 5184000 (a day at 60 a\n"
           "                     second; default: as many as the scenario lasts; 0 without one)\n"
           "  --step SECONDS     the fixed frame time, at most 86400 (a day; default 1/60)\n"
           "  --realtime         let each frame last its step of wall time\n"
           "  --json             print one JSON document at the end: console lines and a summary\n"
           "  --journal          keep the journal of engine calls and print it at the end\n"
           "  --listen PORT      receive gameplay records from the peers on 127.0.0.1:PORT\n"
           "  --peer PORT        send gameplay records to 127.0.0.1:PORT (repeatable; needs --listen)\n"
           "  --start-timeout SECONDS  how long the peers are waited for before the first frame\n"
           "                     (default 30); the run fails when one is not there by then\n"
           "  --peer-timeout SECONDS  how long a peer that makes no progress after the first\n"
           "                     frame is waited for (default 30, at least 0.1): it is then lost\n"
           "                     and its player disconnected, and the run goes on\n"
           "  --net-probe        link test: exchange probe records with the peers each frame\n"
           "                     instead of running the engine object (needs --listen)\n"
           "  --dump-workflows   trace the running workflows after the last frame\n"
           "  --help, -h         this text\n"
           "  An option's value may also follow it after '=': --scenario=FILE.\n"
           "  SIGINT, SIGTERM, SIGHUP, SIGPIPE (its output closed)  end the run after the frame\n"
           "                     in progress (a wait for the peers, a real-time frame's sleep or\n"
           "                     the reading of the scenario ends at once), with its account;\n"
           "                     linked peers hear it stopped\n"
           "exit codes: 0 ok, 1 failure, 2 usage, 3 an event ended by a fault, 128 + the signal's\n"
           "            number when SIGHUP (129), SIGINT (130), SIGPIPE (141) or SIGTERM (143)\n"
           "            stopped the run; a run that did not go as the scenario is written (an\n"
           "            action of its script without its effect or that the module refused,\n"
           "            its frames ending with an event still running) has failed (1), unless an\n"
           "            event ended by a fault (3)\n";
}

std::optional<HostOptions> ParseHostArguments(std::span<const std::string> arguments, std::string& error,
                                              bool* help, const std::string& defaultModule) {
    HostOptions options;
    options.modulePath = defaultModule;
    bool haveModule = false, haveFrames = false, haveStep = false, haveTimeout = false, haveStartTimeout = false;
    if (help) *help = false;
    for (size_t i = 0; i < arguments.size(); ++i) {
        // "--option=value" gives the option its value as "--option value" does, as GNU tools take it.
        const std::string& argument = arguments[i];
        const size_t equals = argument.starts_with("--") ? argument.find('=') : std::string::npos;
        const std::string option = argument.substr(0, equals);
        std::optional<std::string> attached;
        if (equals != std::string::npos) attached = argument.substr(equals + 1);
        auto value = [&](std::string& out) {
            if (attached) {
                out = *std::exchange(attached, std::nullopt);
                return true;
            }
            if (i + 1 >= arguments.size()) {
                error = option + " needs a value";
                return false;
            }
            out = arguments[++i];
            return true;
        };
        auto port = [&](uint16_t& out) {
            std::string text;
            if (!value(text)) return false;
            int64_t parsed = 0;
            if (!ParseInteger(text, 1, 65535, parsed)) {
                error = option + " needs a port from 1 to 65535, not '" + text + "'";
                return false;
            }
            out = static_cast<uint16_t>(parsed);
            return true;
        };
        auto once = [&](bool& seen) {
            if (seen) error = option + " is given twice";
            seen = true;
            return error.empty();
        };
        std::string text;
        // An option that takes no value leaves the one attached to it.
        auto refuseAttached = [&] {
            if (attached) error = option + " takes no value, not '" + *attached + "'";
            return error.empty();
        };
        if (option == "--module") {
            if (!once(haveModule) || !value(options.modulePath)) return std::nullopt;
            if (options.modulePath.empty()) {
                error = "--module needs a path";
                return std::nullopt;
            }
        } else if (option == "--scenario") {
            if (options.scenarioPath) error = "--scenario is given twice";
            if (!error.empty() || !value(text)) return std::nullopt;
            options.scenarioPath = text;
        } else if (option == "--frames") {
            if (!once(haveFrames) || !value(text)) return std::nullopt;
            int64_t frames = 0;
            if (!ParseInteger(text, 0, kMaxFrames, frames)) {
                error = "--frames needs a whole number from 0 to " + std::to_string(kMaxFrames) +
                        " (a day at 60 frames a second), not '" + text + "'";
                return std::nullopt;
            }
            options.frames = frames;
        } else if (option == "--step") {
            if (!once(haveStep) || !value(text)) return std::nullopt;
            if (!ParsePositiveSeconds(text, options.step) || options.step > kMaxStepSeconds) {
                error = "--step needs a positive number of seconds up to " + std::to_string(static_cast<int>(kMaxStepSeconds)) +
                        " (a day), not '" + text + "'";
                return std::nullopt;
            }
        } else if (option == "--realtime") {
            options.realtime = true;
        } else if (option == "--json") {
            options.json = true;
        } else if (option == "--journal") {
            options.journal = true;
        } else if (option == "--listen") {
            if (options.listenPort) error = "--listen is given twice";
            uint16_t parsed = 0;
            if (!error.empty() || !port(parsed)) return std::nullopt;
            options.listenPort = parsed;
        } else if (option == "--peer") {
            uint16_t parsed = 0;
            if (!port(parsed)) return std::nullopt;
            options.peerPorts.push_back(parsed);
        } else if (option == "--peer-timeout" || option == "--start-timeout") {
            double seconds = 0;
            if (!once(option == "--peer-timeout" ? haveTimeout : haveStartTimeout) || !value(text)) return std::nullopt;
            if (!ParsePositiveSeconds(text, seconds) || seconds > 86400.0) {
                error = option + " needs a positive number of seconds up to 86400, not '" + text + "'";
                return std::nullopt;
            }
            // The link repeats its word to a peer at most every 20 ms: a shorter patience than
            // it keeps is refused rather than broken.
            if (option == "--peer-timeout" && seconds * 1000.0 < static_cast<double>(PeerLink::kMinPatience.count())) {
                error = "--peer-timeout needs at least " + PatienceText(PeerLink::kMinPatience) +
                        " (the shortest patience the peer link keeps), not '" + text + "'";
                return std::nullopt;
            }
            (option == "--peer-timeout" ? options.peerTimeout : options.startTimeout) = std::max(
                std::chrono::milliseconds(1), std::chrono::milliseconds(static_cast<int64_t>(std::llround(seconds * 1000.0))));
        } else if (option == "--dump-workflows") {  // engine loop (runtime/EngineDriver.cpp)
            options.dumpWorkflows = true;
        } else if (option == "--net-probe") {
            options.netProbe = true;
        } else if (option == "--help" || option == "-h") {
            if (refuseAttached() && help) *help = true;
            return std::nullopt;
        } else {
            error = "unknown argument '" + argument + "'";
            return std::nullopt;
        }
        if (!refuseAttached()) return std::nullopt;
    }
    if (options.modulePath.empty()) error = "--module is required (there is no libgamecore.so beside this program)";
    else if (!options.listenPort && !options.peerPorts.empty()) error = "--peer needs --listen";
    else if (!options.listenPort && options.netProbe) error = "--net-probe needs --listen";
    else if (!options.listenPort && haveTimeout) error = "--peer-timeout needs --listen";
    else if (!options.listenPort && haveStartTimeout) error = "--start-timeout needs --listen";
    else
        for (uint16_t peer : options.peerPorts)
            if (peer == *options.listenPort) error = "--peer " + std::to_string(peer) + " is this host's own port";
    if (!error.empty()) return std::nullopt;
    return options;
}

std::string ExecutablePath() {
    std::error_code error;
    std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : path.string();
}

std::string FindModuleBeside(const std::string& executable, const std::string& builtModule) {
    if (executable.empty()) return {};
    const std::filesystem::path folder = std::filesystem::path(executable).parent_path();
    std::error_code error;
    for (const std::filesystem::path& candidate : {folder / "libgamecore.so", folder / builtModule})
        if (std::filesystem::is_regular_file(candidate, error)) return candidate.lexically_normal().string();
    return {};
}

std::string Latin1ToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (unsigned char c : bytes) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

namespace {

/// The process's live heap (bytes in use) and the engine objects the host has handed out
/// and not had back, with the wall time the run has taken so far.
nlohmann::json Resources(std::chrono::steady_clock::time_point started) {
    size_t objects = 0;
    TheWorld().objects.ForEach([&](const HostObject&) { ++objects; });
    const struct mallinfo2 heap = ::mallinfo2();
    return {{"heapInUse", heap.uordblks + heap.hblkhd},
            {"engineObjects", objects},
            {"seconds", std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count()}};
}

volatile std::sig_atomic_t gStopSignal = 0;

extern "C" void NoteStopSignal(int signal) { gStopSignal = signal; }

/// While it lives, SIGINT, SIGTERM, SIGHUP (a closed terminal) and SIGPIPE (a closed output:
/// the reader of its pipe has ended) are noted rather than ending the program, so that the run
/// ends after the frame in progress and its peers hear that it stopped; a second SIGINT,
/// SIGTERM or SIGHUP ends the program as the first would have (their handler is reset when it
/// runs), while SIGPIPE stays noted (every later write to the closed output raises it again,
/// and fails instead). A noted signal ends every wait of the run: the peer link's (through its
/// stop test), a real-time frame's sleep (SleepUntil), and, until RestartCalls, a call that
/// blocks (opening a FIFO that has no writer yet, reading a terminal), which then fails with
/// EINTR.
class StopSignals {
public:
    StopSignals() {
        gStopSignal = 0;
        Install(0, previous_);
    }
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;
    ~StopSignals() { Restore(); }
    /// From here on a signal lets an interrupted call go on (SA_RESTART), so that it cannot cut
    /// a write of the output short; a handler that has run already stays reset.
    void RestartCalls() {
        const sigset_t before = BlockStops();
        if (Received() == 0) Install(SA_RESTART, nullptr);
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
    }
    /// The signal received, or 0.
    [[nodiscard]] static int Received() { return gStopSignal; }
    /// Sleeps until `due`; false, at once, when a stop signal came before or comes meanwhile.
    static bool SleepUntil(std::chrono::steady_clock::time_point due) {
        // In short spells: a signal interrupts a spell, and one that comes just before a
        // spell begins is seen at its end.
        constexpr std::chrono::milliseconds kSpell{10};
        while (Received() == 0) {
            const auto now = std::chrono::steady_clock::now();
            if (now >= due) return true;
            std::this_thread::sleep_until(std::min(due, now + kSpell));
        }
        return false;
    }
    /// Gives the stop signals back to their earlier handlers and answers the signal received,
    /// also one that came up to that moment. One that comes later takes the earlier handler's
    /// course (by default it ends the program by that signal).
    int Restore() {
        if (!restored_) {
            const sigset_t before = BlockStops();
            for (size_t i = 0; i < std::size(kStops); ++i) sigaction(kStops[i], &previous_[i], nullptr);
            restored_ = true;
            pthread_sigmask(SIG_SETMASK, &before, nullptr);
        }
        return Received();
    }

private:
    static constexpr int kStops[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

    /// Notes each stop signal with `flags`; the handler of each but SIGPIPE is reset when it runs.
    static void Install(int flags, struct sigaction* previous) {
        for (size_t i = 0; i < std::size(kStops); ++i) {
            struct sigaction action {};
            action.sa_handler = NoteStopSignal;
            sigemptyset(&action.sa_mask);
            action.sa_flags = flags | (kStops[i] == SIGPIPE ? 0 : SA_RESETHAND);
            sigaction(kStops[i], &action, previous != nullptr ? &previous[i] : nullptr);
        }
    }
    /// Holds the stop signals back until the mask returned is set again.
    static sigset_t BlockStops() {
        sigset_t stops, before;
        sigemptyset(&stops);
        for (int stop : kStops) sigaddset(&stops, stop);
        pthread_sigmask(SIG_BLOCK, &stops, &before);
        return before;
    }

    struct sigaction previous_[std::size(kStops)] {};
    bool restored_ = false;
};

/// A stop signal came before the module was loaded: the run ends without it.
struct StoppedBeforeStart {};

}  // namespace

void Say(std::ostream& err, std::string_view message) {
    err << "gamecore-host: ";
    WriteLine(err, message);
    err.flush();
}

namespace {

std::string SignalName(int signal) {
    if (signal == SIGINT) return "SIGINT";
    if (signal == SIGTERM) return "SIGTERM";
    if (signal == SIGHUP) return "SIGHUP";
    if (signal == SIGPIPE) return "SIGPIPE";
    return "signal " + std::to_string(signal);
}

/// The run's document, of the members wanted: a member not wanted is not made.
nlohmann::json Summary(const HostContext& context, const DocumentMembers& wanted, int exitCode, const std::string& failure, bool started,
                       int32_t entryResult, int64_t framesRun, nlohmann::json resources, nlohmann::json account) {
    const HostOptions& options = context.options;
    nlohmann::json document = nlohmann::json::object();
    const auto set = [&](const char* member, const auto& make) {
        if (wanted.Wants(member)) document[member] = make();
    };
    set("ok", [&] { return exitCode == kExitOk; });
    set("exitCode", [&] { return exitCode; });
    set("error", [&] { return failure.empty() ? nlohmann::json() : nlohmann::json(failure); });  // the host's text, UTF-8
    set("module", [&] { return options.modulePath; });
    set("scenario", [&] { return options.scenarioPath ? nlohmann::json(*options.scenarioPath) : nlohmann::json(); });
    set("entryResult", [&] { return started ? nlohmann::json(entryResult) : nlohmann::json(); });
    set("frames", [&] { return framesRun; });
    set("step", [&] { return options.step; });
    set("console", [] {
        nlohmann::json console = nlohmann::json::array();
        for (const auto& line : TheConsole().lines) console.push_back(Latin1ToUtf8(line));
        return console;
    });
    set("consoleLines", [] { return TheConsole().Total(); });  // the console keeps only the latest lines
    if (options.journal)
        set("journal", [] {
            nlohmann::json journal = nlohmann::json::array();
            for (const auto& entry : TheJournal().entries)
                journal.push_back({{"name", entry.name},
                                   {"arguments", Latin1ToUtf8(entry.arguments)},
                                   {"result", Latin1ToUtf8(entry.result)}});
            return journal;
        });
    set("net", [&] {
        const NetState& net = TheWorld().net;
        nlohmann::json netJson;
        netJson["recordsSent"] = net.sentTotal;
        netJson["recordsWaiting"] = net.incoming.size();
        netJson["roamingConnects"] = net.roamingConnects;
        netJson["roamingDisconnects"] = net.roamingDisconnects;
        netJson["crossedFinish"] = net.crossedFinish;
        if (context.link) {
            const PeerLinkCounts& counts = context.link->Counts();
            nlohmann::json peers = nlohmann::json::array();
            for (const PeerState& peer : context.link->PeerStates())
                peers.push_back({{"port", peer.port}, {"sent", peer.sent}, {"received", peer.received}, {"done", peer.done}, {"lost", peer.lost}});
            netJson["link"] = {{"listen", context.link->Port()},
                               {"peers", peers},
                               {"sent", counts.sent},
                               {"received", counts.received},
                               {"droppedOversize", counts.droppedOversize},
                               {"droppedEmpty", counts.droppedEmpty},
                               {"droppedStranger", counts.droppedStranger},
                               {"droppedMalformed", counts.droppedMalformed},
                               {"droppedQueueFull", counts.droppedQueueFull},
                               {"droppedFrameLeap", counts.droppedFrameLeap},
                               {"droppedOwnPersona", counts.droppedOwnPersona},
                               {"droppedOtherPersona", counts.droppedOtherPersona},
                               {"droppedOtherRun", counts.droppedOtherRun},
                               {"droppedUnheardRun", counts.droppedUnheardRun},
                               {"droppedEarlierRun", counts.droppedEarlierRun},
                               {"droppedOwnRun", counts.droppedOwnRun},
                               {"droppedOtherLayout", counts.droppedOtherLayout},
                               {"droppedRepeat", counts.droppedRepeat},
                               {"resent", counts.resent},
                               {"sendFailures", counts.sendFailures}};
        }
        return netJson;
    });
    if (context.module)
        set("counters", [&] {
            const GcModuleRecord& record = context.module->Record();
            nlohmann::json counters = nlohmann::json::object();
            for (int i = 0; i < GC_COUNTER_COUNT; ++i) counters[record.counterNames[i]] = record.counters[i];
            return counters;
        });
    for (const auto& driver : context.drivers) driver->Report(document, wanted);
    if (wanted.Wants("resources")) document["resources"] = std::move(resources);
    if (wanted.Wants("account")) document["account"] = std::move(account);
    return document;
}

/// What the scenario's world saw, each kind on one line when there was any: drivers who
/// joined, were refused or left; cars the module placed; entries into the gameplay triggers.
void PrintWorldAccount(const nlohmann::json& document, std::ostream& out) {
    std::map<int64_t, std::string> names;  // persona id -> name
    if (document.contains("opponents") && !document["opponents"].empty()) {
        out << "Drivers:";
        const char* separator = " ";
        for (const auto& change : document["opponents"]) {
            const std::string kind = change.value("kind", "");
            const std::string name = change.value("name", "");
            names[change.value("personaId", int64_t{0})] = name;
            out << separator << name << (kind == "localHuman" ? " (local)" : kind == "ai" ? " (ai)" : "") << " "
                << change.value("event", "");
            if (change.contains("reason")) out << " (" << change["reason"].get<std::string>() << ")";
            separator = ", ";
        }
        out << "\n";
    }
    if (!document.contains("movingWorld")) return;
    const nlohmann::json& moving = document["movingWorld"];
    auto point = [](const nlohmann::json& p) {
        char text[96];
        std::snprintf(text, sizeof text, "(%.1f, %.1f, %.1f)", p[0].get<double>(), p[1].get<double>(), p[2].get<double>());
        return std::string(text);
    };
    if (moving.contains("placements") && !moving["placements"].empty()) {
        out << "Placed:";
        const char* separator = " ";
        for (const auto& placed : moving["placements"]) {
            out << separator;
            if (placed["driver"].is_string()) out << placed["driver"].get<std::string>();
            else out << "car " << placed["worldId"].get<int>();
            out << " at " << point(placed["position"]);
            separator = ", ";
        }
        out << "\n";
    }
    // Entries (stimulus 1) by volume, counted per driver (by persona id) or undriven car.
    for (const auto& trigger : moving["triggers"]) {
        const int volume = trigger["volumeId"].get<int>();
        std::map<int64_t, int> entries;
        int total = 0;
        for (const auto& stimulus : moving["stimuli"])
            if (stimulus[0].get<int>() == volume && stimulus[2].get<int>() == 1) ++entries[stimulus[1].get<int64_t>()], ++total;
        // The crossings of earlier events are forgotten when an event begins: the line says when.
        const double since = moving.value("stimuliSince", 0.0);
        char span[64] = "";
        if (since > 0.0) std::snprintf(span, sizeof span, ", since the latest event began at %.3f s", since);
        out << "Trigger " << KeyText(trigger["key"].get<uint32_t>()) << span << ": "
            << (total == 0 ? "never entered" : "entered " + std::to_string(total) + (total == 1 ? " time" : " times"));
        const char* separator = " (";
        for (const auto& [object, count] : entries) {
            const auto name = names.find(object);
            out << separator << (name != names.end() ? name->second : "car " + std::to_string(object)) << " " << count;
            separator = ", ";
        }
        out << (entries.empty() ? "" : ")") << "\n";
    }
}

/// The end of a run for a person: what ran, where the cars ended, what went between the
/// peers, how busy the module was, and what the event came to. Read from the run's JSON document.
void WriteAccount(const nlohmann::json& document, std::ostream& out) {
    auto number = [](const nlohmann::json& value, int decimals) {
        std::ostringstream text;
        text.setf(std::ios::fixed);
        text.precision(decimals);
        text << (value.is_number() ? value.get<double>() : 0.0);
        return text.str();
    };
    const double step = document["step"].get<double>();
    const nlohmann::json simulated =
        document.contains("engine") ? document["engine"]["simulationTime"] : nlohmann::json(document["frames"].get<double>() * step);
    out << "Run: " << document["frames"].get<int64_t>() << " frames of " << number(step, 4) << " s, " << number(simulated, 3)
        << " s simulated\n";
    const nlohmann::json* cars = document.contains("movingWorld") ? &document["movingWorld"]["vehicles"] : nullptr;
    out << "Cars: " << (cars ? cars->size() : 0) << "\n";
    if (cars)
        for (const auto& car : *cars) {
            const auto& p = car["position"];
            out << "  " << car["worldId"].get<int>() << " " << car["name"].get<std::string>() << " at (" << number(p[0], 1) << ", "
                << number(p[1], 1) << ", " << number(p[2], 1) << "), speed " << number(car["speed"], 1);
            const int laps = car.value("laps", 0);
            if (laps > 0) out << ", " << laps << (laps == 1 ? " lap" : " laps") << " round its route";
            if (car.value("pinned", false)) out << ", left pinned";
            if (const std::string control = car.value("control", "none"); control != "none") out << ", left under the override " << control;
            out << "\n";
        }
    const nlohmann::json& net = document["net"];
    out << "Records: " << net["recordsSent"].get<uint64_t>() << " sent, " << net["recordsWaiting"].get<uint64_t>()
        << " waiting for the module\n";
    if (net.contains("link"))
        for (const auto& peer : net["link"]["peers"])
            out << "  peer 127.0.0.1:" << peer["port"].get<int>() << ": " << peer["sent"].get<uint64_t>() << " sent, "
                << peer["received"].get<uint64_t>() << " received\n";
    if (document.contains("counters"))
        out << "Engine calls: " << document["counters"]["Interop_PlatformInvokeCalls"].get<uint64_t>() << "\n";
    out << "Trace lines: " << document["consoleLines"].get<uint64_t>() << "\n";
    PrintWorldAccount(document, out);
    PrintRunAccount(document["account"], out);
}

/// Writes the --json document as dump(2) writes it with the lists among its members (in the
/// order of their names, as its own), each list's items made and written one at a time, every
/// text of it printable (PrintableJson). The document holds each list as an empty one in its
/// place: dump(2) writes a member of the document on a line of its own, two spaces in, and
/// the dump of a text holds no line break, so `\n  "key": []` stands once, where the list goes.
void WriteDocument(nlohmann::json& document, const std::vector<ReportedList>& lists, std::ostream& out) {
    const auto dump = [](const nlohmann::json& value) { return value.dump(2, ' ', false, nlohmann::json::error_handler_t::replace); };
    for (const ReportedList& list : lists) document.emplace(list.key, nlohmann::json::array());
    const std::string text = dump(document);
    std::vector<std::pair<size_t, const ReportedList*>> places;  // where each list goes: after its "["
    for (const ReportedList& list : lists) {
        const std::string place = "\n  " + dump(list.key) + ": [";
        if (const size_t at = text.find(place + "]"); at != std::string::npos && list.count > 0) places.emplace_back(at + place.size(), &list);
    }
    std::sort(places.begin(), places.end());
    size_t from = 0;
    for (const auto& [at, list] : places) {
        out << PrintableJson(std::string_view(text).substr(from, at - from));
        for (size_t i = 0; i < list->count; ++i) {
            const std::string item = dump(list->item(i));
            std::string nested;  // two levels in
            nested.reserve(item.size() + item.size() / 4);
            size_t start = 0;
            for (size_t line = item.find('\n'); line != std::string::npos; start = line + 1, line = item.find('\n', start))
                nested.append(item, start, line + 1 - start).append(4, ' ');
            nested.append(item, start);
            out << (i == 0 ? "\n    " : ",\n    ") << PrintableJson(nested);
        }
        out << "\n  ";
        from = at;
    }
    out << PrintableJson(std::string_view(text).substr(from));
}

/// Each text of the value as printable text, in place.
void MakePrintable(nlohmann::json& value) {
    if (value.is_string()) {
        std::string& text = value.get_ref<std::string&>();
        if (!PrintableAscii(text)) text = Printable(text);
    } else if (value.is_structured()) {
        for (nlohmann::json& item : value) MakePrintable(item);
    }
}

/// The members of the run's document that the account reads (WriteAccount and what it calls):
/// the only ones a run without --json makes.
constexpr const char* kAccountMembers[] = {"frames", "step", "engine", "movingWorld", "net", "counters", "consoleLines", "opponents", "account"};

/// The account, written from the document of the members it reads (Summary with
/// kAccountMembers), each of whose texts is made printable text first, so that no name, key or
/// answer of the module can break a line of it; each line it makes is then written by the same
/// rule. What the account does not read (the console, the trackers' samples, the packets) is
/// not in the document.
void PrintAccount(nlohmann::json& document, std::ostream& out) {
    MakePrintable(document);
    std::ostringstream text;
    WriteAccount(document, text);
    const std::string lines = text.str();
    for (size_t from = 0; from < lines.size();) {
        const size_t end = std::min(lines.find('\n', from), lines.size());
        WriteLine(out, std::string_view(lines).substr(from, end - from));
        from = end + 1;
    }
}

void PrintJournal(std::ostream& out) {
    out << "journal:\n";
    for (const auto& entry : TheJournal().entries)  // the module's text, as the JSON document gives it
        WriteLine(out, "  " + entry.name + '(' + Latin1ToUtf8(entry.arguments) + ')' +
                           (entry.result.empty() ? std::string() : " -> " + Latin1ToUtf8(entry.result)));
}

/// Whether the game flow is still in an event whose flow has completed: it leaves it next.
bool LeavingEvent(const GameflowStates& gameflow, const EventRuns& events) {
    return !gameflow.States().empty() && gameflow.States().back() == "event" && !events.Runs().empty() &&
           (events.Runs().back().outcome == "completed" || events.Runs().back().outcome == "aborted");
}

/// The event still running when the scenario's own frames ended the run, or null: a run of a
/// scenario that plays its part only linked, without its peer, and a run that --frames, a
/// signal or a failure ended, may leave one running.
const EventRuns::Run* Unfinished(const EventRuns& events, const std::string& endedBy, const HostOptions& options) {
    if (endedBy != "scenario" || (options.runsOnlyLinked && !options.listenPort)) return nullptr;
    const std::vector<EventRuns::Run>& runs = events.Runs();
    const auto running = std::find_if(runs.rbegin(), runs.rend(), [](const EventRuns::Run& run) { return run.outcome == "running"; });
    return running == runs.rend() ? nullptr : &*running;
}

/// "event 4001 (flow) still running when the scenario's 800 frames ran out; its graphs wait:
/// OpponentNormal: Solo in running, ..."
std::string UnfinishedText(const EventRuns::Run& run, int64_t framesRun) {
    std::string text = "event " + EventLabel(run) + (run.flow.empty() ? "" : " (" + Latin1ToUtf8(run.flow) + ")") +
                       " still running when the scenario's " + std::to_string(framesRun) + " frames ran out; ";
    if (!run.entrantsRan) return text + "no entrant's graph runs in it: " + NoGraphRanText(run.driversAsked, run.driversQueued, true);
    std::string waiting;
    for (const WaitingGraph& graph : WaitingGraphs()) waiting += (waiting.empty() ? "" : ", ") + WaitingText(graph);
    return text + (waiting.empty() ? "every entrant's graph has completed, its flow has not" : "its graphs wait: " + Latin1ToUtf8(waiting));
}

/// Writes a trace line and a newline, then flushes: what `out << line << '\n' << std::flush`
/// writes, handed to the stream's buffer at once when the stream is good and plain (no tied
/// stream, no field width, no exceptions asked for), else by those very insertions.
void WriteTraceLine(std::ostream& out, const std::string& line) {
    std::streambuf* const buffer = out.rdbuf();
    if (buffer == nullptr || !out.good() || out.tie() != nullptr || out.width() != 0 || out.exceptions() != std::ios::goodbit) {
        out << line << '\n' << std::flush;
        return;
    }
    const auto size = static_cast<std::streamsize>(line.size());
    try {
        if (buffer->sputn(line.data(), size) != size || buffer->sputc('\n') == std::char_traits<char>::eof() || buffer->pubsync() == -1)
            out.setstate(std::ios::badbit);
    } catch (...) {
        out.setstate(std::ios::badbit);  // as the stream's own insertion leaves a buffer's failure
    }
}

}  // namespace

int RunHost(std::span<const std::string> arguments, std::ostream& out, std::ostream& err, const HostHooks& hooks) {
    std::string usageError;
    bool help = false;
    std::optional<HostOptions> parsed = ParseHostArguments(arguments, usageError, &help, hooks.defaultModule);
    if (help) {
        out << HostUsage();
        return kExitOk;
    }
    if (!parsed) {
        Say(err, usageError);
        err << HostUsage();
        return kExitUsage;
    }

    HostOptions options = std::move(*parsed);
    // Declared before the context, so that the drivers go first, while both still exist.
    std::unique_ptr<PeerLink> link;
    std::unique_ptr<LinkedSessions> sessions;
    std::unique_ptr<Module> module;
    HostContext context{options, out, err, nullptr, nullptr, {}};
    int32_t entryResult = 0;
    bool started = false;
    int64_t framesRun = 0;
    std::string failure;
    const auto runStarted = std::chrono::steady_clock::now();
    nlohmann::json resources;

    const bool framesGiven = options.frames.has_value();  // else the scenario's, read below

    Console& console = TheConsole();
    // From every trace line, also those the console no longer keeps.
    GameflowStates gameflow(true);  // telling the session, for the script's enter-event messages
    EventRuns events(true);         // telling the session which joins raced
    context.events = &events;       // the script tells it of the events it runs itself
    console.onLine = [&out, &gameflow, &events, plain = !options.json](const std::string& line) {
        if (gameflow.Note(line)) events.GameflowEntered(gameflow.States().back());
        events.Note(line);
        if (plain && PrintableAscii(line)) WriteTraceLine(out, line);
        else if (plain) WriteTraceLine(out, Printable(Latin1ToUtf8(line)));  // the module's text, as printable UTF-8
    };
    TheJournal().enabled = options.journal;
    StopSignals signals;
    // What is told of the entrants and the events is as of the run's last frame: noted right
    // after it, before the peers' last words and the drivers' end, or, when a failure ends the
    // run first, as it ends. It is noted once, on every path the run takes.
    bool endNoted = false;
    const auto runsEnd = [&] {
        if (endNoted) return;
        endNoted = true;
        TheWorld().gameplay.EntrantsAtEnd();
        events.AtEnd();
    };

    try {
        if (options.listenPort) {
            link = std::make_unique<PeerLink>(*options.listenPort, options.peerPorts);
            link->SetPatience(options.peerTimeout);
            link->Attach(TheWorld().net);
            link->SetStop([] { return StopSignals::Received() != 0; });
            context.link = link.get();
        }
        if (options.scenarioPath) {
            if (!hooks.loadScenario) throw std::runtime_error("this host cannot read scenarios");
            // A stop signal ends the reading (a FIFO waits for its writer) and the run with it,
            // before the module is loaded: whatever the reading then says, the signal stopped it.
            try {
                hooks.loadScenario(*options.scenarioPath, context);
            } catch (const std::exception&) {
                if (StopSignals::Received() == 0) throw;
            }
        }
        signals.RestartCalls();
        if (StopSignals::Received() != 0) throw StoppedBeforeStart{};
        if (link) {
            // The sessions this host plays with its peers, each compared as its words come.
            sessions = std::make_unique<LinkedSessions>(*link, TheWorld().server.sessionsToPlay);
            context.sessions = sessions.get();
        }

        module = hooks.loadModule ? hooks.loadModule(options.modulePath) : Module::Load(options.modulePath);
        context.module = module.get();
        events.SetIdentify(EventAsker(*module));  // the module's events say who they are
        entryResult = module->Start({});
        started = true;
        if (entryResult != 0) throw std::runtime_error("module entry returned " + std::to_string(entryResult));

        if (options.netProbe) {
            context.AddDriver(std::make_unique<NetProbe>());
        } else if (hooks.makeEngineDriver) {
            if (auto engine = hooks.makeEngineDriver(context)) context.AddDriver(std::move(engine));
        }

        for (auto& driver : context.drivers) driver->Begin(context);
        NetState& net = TheWorld().net;
        // Linked hosts start together, keep frame pace, and receive until every one is done
        // (linked/LinkedRun.h). A stop signal ends each wait at once; the peers then hear that
        // this host is done.
        if (link) StartLinkedRun(context, runStarted);
        using Clock = std::chrono::steady_clock;
        const auto frameTime = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(options.step));
        auto due = Clock::now();
        int64_t frames = options.frames.value_or(0);
        const int64_t lastFrames = std::min(frames + kMaxFramesOutOfEvent, kMaxFrames);
        for (int64_t frame = 0; frame < frames && !StopSignals::Received(); ++frame) {
            if (link) link->Poll(net);
            for (auto& driver : context.drivers) driver->Frame(context, frame, options.step);
            framesRun = frame + 1;
            if (framesRun == frames && frames < lastFrames && options.untilOutOfEvent && LeavingEvent(gameflow, events)) ++frames;
            if (StopSignals::Received()) break;  // the peers hear below that this host is done
            if (link && !AwaitLinkedFrame(context, frame, framesRun, frames)) break;
            if (options.realtime) {
                due += frameTime;
                if (!StopSignals::SleepUntil(due)) break;
            }
        }
        resources = Resources(runStarted);  // after the last frame, before the drivers let go of anything
        runsEnd();
        if (link) FinishLinkedRun(context, framesRun);  // once stopped, this says so and waits for no one
        for (auto& driver : context.drivers) driver->End(context);
    } catch (const StoppedBeforeStart&) {
        // the signal says why the run ended (and the link, as it closes, that this host is done)
    } catch (const std::exception& error) {
        failure = error.what();
        if (link && !link->DoneTold()) link->SetDone(DoneReason::Failed);  // what its peers hear
    }
    runsEnd();  // a run a failure ended: as of the frame it ended in

    // Why the run ended, and the exit code: a failure, then a stop signal, then an event that
    // ended by a fault, then a run that did not go as written (an event the scenario's own
    // frames left running, an action of the script without its effect, a driver who raced in
    // no event).
    const int stopSignal = StopSignals::Received();
    const std::string endedBy = !failure.empty()                     ? "failure"
                                : stopSignal != 0                    ? SignalName(stopSignal)
                                : !framesGiven && options.scenarioPath ? "scenario"
                                                                     : "--frames";
    const bool linked = link != nullptr && !link->PeerStates().empty();
    nlohmann::json account = RunAccount(gameflow, events, endedBy, linked);
    // What the scenario cannot have meant fails the run, but for a part played only linked
    // run alone, whose event does not end.
    std::vector<std::string> mistakes;
    if (!(options.runsOnlyLinked && !options.listenPort)) mistakes = ScenarioMistakes(account);
    // What linked hosts saw differ between what they hold fails the run whatever ended it; what
    // a run that ran its frames lacks at its end fails it as the scenario's mistakes do.
    std::vector<std::string> differences;
    if (linked && sessions) {
        if (failure.empty() && stopSignal == 0)
            for (std::string& mistake : sessions->AtEnd()) mistakes.push_back(std::move(mistake));
        differences = sessions->Differences();
    }
    const EventRuns::Run* running = Unfinished(events, endedBy, options);
    int exitCode = kExitOk;
    if (!failure.empty() || (stopSignal != 0 && !differences.empty())) {
        exitCode = kExitFailure;
        for (const std::string& difference : differences) failure += (failure.empty() ? "" : "; ") + difference;
    } else if (stopSignal != 0) {
        exitCode = kExitSignalBase + stopSignal;
        failure = "stopped by " + SignalName(stopSignal) + " after " + std::to_string(framesRun) + " frames";
    } else {
        if (running != nullptr) mistakes.push_back(UnfinishedText(*running, framesRun));
        // An event that ended by a fault outranks a run that did not go as written (what the
        // script did after it often found nothing for the fault): the fault's line comes first.
        const EventRuns::Run* faulted = events.FirstFaulted();
        if (faulted != nullptr)
            mistakes.insert(mistakes.begin(), "event " + EventLabel(*faulted) + " ended by a fault: " + ModuleWords(faulted->fault));
        mistakes.insert(mistakes.end(), differences.begin(), differences.end());
        for (const std::string& mistake : mistakes) failure += (failure.empty() ? "" : "; ") + mistake;
        exitCode = !differences.empty() ? kExitFailure : faulted != nullptr ? kExitEventFaulted : mistakes.empty() ? kExitOk : kExitFailure;
    }
    failure = Printable(failure);  // the error line and the document's error say the same
    if (!failure.empty()) Say(err, failure);
    if (resources.is_null()) resources = Resources(runStarted);
    // --json writes every member of the document; the plain account makes only those it reads.
    const DocumentMembers wanted = options.json ? DocumentMembers() : DocumentMembers(kAccountMembers);
    // The error line reads the account with its names shown; the --json document has them whole.
    if (wanted.Names() == NameForm::Whole) account = RunAccount(gameflow, events, endedBy, linked, NameForm::Whole);
    nlohmann::json document = Summary(context, wanted, exitCode, failure, started, entryResult, framesRun, std::move(resources), std::move(account));
    if (options.json) {
        std::vector<ReportedList> lists;
        for (const auto& driver : context.drivers) driver->ReportLists(lists);
        WriteDocument(document, lists, out);
        out << '\n';
    } else {
        if (options.journal) PrintJournal(out);
        PrintAccount(document, out);
    }
    out.flush();
    // A signal that came while the account was written still ends the run by it (a failure
    // still outranks it); one after this takes the program's default course.
    const int lateSignal = signals.Restore();
    if (stopSignal == 0 && lateSignal != 0 && exitCode != kExitFailure) {
        exitCode = kExitSignalBase + lateSignal;
        Say(err, "stopped by " + SignalName(lateSignal) + " after the account was written");
    }

    // The module stays loaded; only the host's own hooks into it are taken back.
    console.onLine = nullptr;
    TheJournal().enabled = false;
    TheWorld().net.onSend = nullptr;
    TheWorld().server.relay = nullptr;  // the link is gone, also after a run that failed
    TheWorld().server.linkedPeers = nullptr;
    TheWorld().server.tellVerdict = nullptr;
    TheWorld().server.playedBefore = nullptr;  // the sessions go with the run
    TheWorld().net.onVerdict = nullptr;
    TheWorld().net.onSessions = nullptr;
    return exitCode;
}

}  // namespace gchost
