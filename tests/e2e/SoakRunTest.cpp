// Many events in one host process: the sprint's event played again and again, alone or linked
// with a second host that plays the rival. What the host keeps of each event goes with it (but
// for what the run's account needs, and what a session needs until linked hosts compared it),
// so neither the host's nor the module's live heap, engine objects or handles grow with the
// number of events.

#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#define GAMECORE_SOAK_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define GAMECORE_SOAK_ASAN 1
#endif
#endif
#ifdef GAMECORE_SOAK_ASAN
// The sanitizer runtime's count of live bytes (GCC ships no header declaring it).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/CoreState.h"
#include "core/Recycler.h"
#include "e2e/Process.h"
#include "runtime/HostApp.h"
#include "runtime/Module.h"
#include "runtime/Runtime.h"
#include "surface/ModuleState.h"
#include "surface/Registration.h"
#include "world/World.h"

namespace gamecore::e2e {
namespace {

size_t LiveHeap() {
#ifdef GAMECORE_SOAK_ASAN
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 heap = ::mallinfo2();
    return heap.uordblks + heap.hblkhd;
#endif
}

struct Sample {
    size_t heap = 0, engineObjects = 0, handles = 0;
    double seconds = 0.0;  // wall time since the run began
};

constexpr int64_t kFirstEvent = 10;  // the frame of the first event's start
constexpr int64_t kPeriod = 300;     // frames of 50 ms from one event's start to the next

/// Notes the live heap, the engine objects and the module's handles just before each event
/// after the first starts, when the previous one is over.
class Sampler final : public gchost::FrameDriver {
public:
    explicit Sampler(std::vector<Sample>& samples) : samples_(samples), started_(std::chrono::steady_clock::now()) {}
    void Frame(gchost::HostContext&, int64_t frame, double) override {
        if (frame <= kFirstEvent || (frame - kFirstEvent) % kPeriod != 0) return;
        // The console keeps a bounded tail of lines (up to twice its kTail), which fills and
        // drops in a saw-tooth over many events: let it go, so that it does not hide or fake a
        // growth.
        std::vector<std::string>().swap(gchost::TheConsole().lines);
        Sample sample;
        sample.heap = LiveHeap();
        gchost::TheWorld().objects.ForEach([&](const gchost::HostObject&) { ++sample.engineObjects; });
        sample.handles = gamecore::State().handles.Count();
        sample.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
        samples_.push_back(sample);
    }

private:
    std::vector<Sample>& samples_;
    std::chrono::steady_clock::time_point started_;
};

/// The sprint scenario (or the rival's file of it) with its event played `events` times in a row.
std::string RepeatedSprint(int events, const std::string& file = "sprint.json") {
    std::ifstream in(std::string(GAMECORE_SOURCE_DIR) + "/scenarios/" + file);
    nlohmann::json scenario = nlohmann::json::parse(in);
    nlohmann::json script = nlohmann::json::array();
    for (const auto& action : scenario["script"])
        if (action["frame"].get<int64_t>() < kFirstEvent) script.push_back(action);
    for (int k = 0; k < events; ++k) {
        const int64_t start = kFirstEvent + k * kPeriod;
        script.push_back({{"frame", start},
                          {"post", "GameCore.Messages.OnEnterEvent"},
                          {"eventSessionId", 900 + k},
                          {"eventKey", "events.sprint"},
                          {"connection", 2}});
        script.push_back({{"frame", start + kPeriod - 60}, {"event", "results"}});
        script.push_back({{"frame", start + kPeriod - 30}, {"post", "GameCore.Messages.OnResumePostrace"}});
    }
    scenario["script"] = script;
    scenario["frames"] = kFirstEvent + events * kPeriod;
    return TempFile("soak_" + file, scenario.dump());
}

struct Played {
    nlohmann::json document;      // the host's --json output
    std::vector<Sample> samples;  // one before each event after the first
};

/// Plays the sprint's event `events` times in one host process over the module linked in,
/// with `sampler` among the host's drivers; `linked`: with a second host, a process of its own,
/// that plays the rival's file as its peer. The exit code (the worse of the two), and the host's
/// --json output.
int PlayInProcess(int events, std::unique_ptr<gchost::FrameDriver> sampler, std::string& out, std::string& err, bool linked = false) {
    const std::string path = RepeatedSprint(events);
    gchost::HostHooks hooks = gchost::DefaultHostHooks();
    hooks.loadModule = [](const std::string&) { return gchost::Module::FromExport(&__VornicInitializeAndRegisterDll); };
    auto makeEngine = hooks.makeEngineDriver;
    hooks.makeEngineDriver = [&](gchost::HostContext& context) {
        context.AddDriver(std::move(sampler));
        return makeEngine(context);
    };
    gchost::ResetWorld();
    std::ostringstream output, errors;
    std::vector<std::string> arguments = {"--module", "(this process)", "--scenario", path, "--step", "0.05", "--json"};
    std::unique_ptr<Process> rival;
    const std::vector<uint16_t> ports = linked ? FreePorts(2) : std::vector<uint16_t>{};
    if (linked) {
        rival = std::make_unique<Process>(std::vector<std::string>{
            GAMECORE_HOST_PATH, "--module", GAMECORE_MODULE_PATH, "--scenario", RepeatedSprint(events, "sprint_rival.json"), "--step", "0.05",
            "--json", "--listen", std::to_string(ports[1]), "--peer", std::to_string(ports[0])});
        arguments.insert(arguments.end(), {"--listen", std::to_string(ports[0]), "--peer", std::to_string(ports[1])});
    }
    int exitCode = gchost::RunHost(arguments, output, errors, hooks);
    if (rival) {
        const ProcessResult peer = rival->Wait();
        if (peer.exitCode != 0) {
            errors << "the rival's host: exit " << peer.exitCode << "\n" << peer.err;
            exitCode = std::max(exitCode, std::max(peer.exitCode, 1));
        }
    }
    gamecore::DestroyModuleState();
    gchost::ResetWorld();
    std::remove(path.c_str());
    out = output.str();
    err = errors.str();
    return exitCode;
}

Played PlayRepeatedSprint(int events, bool linked = false) {
    Played played;
    played.samples.reserve(static_cast<size_t>(events));  // the samples' own storage is not a growth
    std::string out, err;
    const int exitCode = PlayInProcess(events, std::make_unique<Sampler>(played.samples), out, err, linked);
    EXPECT_EQ(exitCode, gchost::kExitOk) << err;
    if (exitCode == gchost::kExitOk) played.document = nlohmann::json::parse(out);
    return played;
}

/// Fifty sprints, alone or linked: what the run keeps is bounded, and nothing grows per event.
void ExpectFlatOverFiftyEvents(bool linked) {
    constexpr int kEvents = 50;
    const Played played = PlayRepeatedSprint(kEvents, linked);
    ASSERT_TRUE(played.document.is_object());
    const nlohmann::json& document = played.document;
    const std::vector<Sample>& samples = played.samples;
    EXPECT_EQ(document["account"]["verdicts"].size(), 17u) << "the latest verdicts are kept: 16 of earlier events, and the last event's";
    EXPECT_EQ(document["account"]["verdicts"].back()["eventSessionId"], 900 + kEvents - 1) << "every event was played";
    EXPECT_EQ(document["account"]["events"].size(), 16u) << "the first 8 events and the latest 8";
    EXPECT_EQ(document["account"]["eventsLeftOut"], kEvents - 16);
    ASSERT_EQ(samples.size(), static_cast<size_t>(kEvents - 1));

    // What the run's account keeps is bounded (the latest 16 server documents of earlier
    // events and the current event's, the first 8 and the latest 8 events, 32 game-flow
    // states): by the thirtieth event every such list is full,
    // and from then on nothing grows. The heap may differ by a few hundred bytes from one
    // reading to the next (the allocator's bookkeeping, the size of a number in a text):
    // allowed as a constant, not per event: a host that kept even 100 bytes an event would
    // fail here.
    const Sample& early = samples[29];
    const Sample& late = samples.back();
    EXPECT_EQ(late.engineObjects, early.engineObjects);
    EXPECT_EQ(late.handles, early.handles);
    constexpr double kNoise = 1024.0;
    const double growth = static_cast<double>(late.heap) - static_cast<double>(early.heap);
    EXPECT_LT(growth, kNoise) << "bytes; " << early.heap << " after 30 events, " << late.heap << " after " << kEvents;
}

TEST(SoakRun, FiftyEventsInOneProcessLeaveTheLiveHeapObjectsAndHandlesWhereTheyWere) { ExpectFlatOverFiftyEvents(false); }

// Linked, each session's words and verdicts are kept until the two hosts compared them, and
// then let go: the fifty sessions cost no more than one.
TEST(SoakRun, FiftyLinkedEventsLeaveTheLiveHeapObjectsAndHandlesWhereTheyWere) { ExpectFlatOverFiftyEvents(true); }

// The long soak, run by scripts/soak (GAMECORE_SOAK_EVENTS events, 1,000 by default; linked with
// a second host when GAMECORE_SOAK_LINKED is 1): prints the live heap, the engine objects, the
// module's handles and the time per event, measured from the thirtieth event (when what the
// account keeps is full) to the last.
TEST(SoakRun, DISABLED_ManyEventsReport) {
    const char* requested = std::getenv("GAMECORE_SOAK_EVENTS");
    const int events = requested != nullptr ? std::atoi(requested) : 1000;
    ASSERT_GE(events, 40) << "GAMECORE_SOAK_EVENTS";
    const char* linked = std::getenv("GAMECORE_SOAK_LINKED");
    const Played played = PlayRepeatedSprint(events, linked != nullptr && std::string(linked) == "1");
    ASSERT_EQ(played.samples.size(), static_cast<size_t>(events - 1));
    const Sample& early = played.samples[29];
    const Sample& late = played.samples.back();
    const int last = events - 1;  // the last sample is taken as the last event starts
    const double span = last - 30;
    auto perEvent = [span](double a, double b) { return (b - a) / span; };
    std::printf("events: %d in one process%s, measured from the end of the 30th to the end of the %dth\n", events,
                linked != nullptr && std::string(linked) == "1" ? ", linked with a second host" : "", last);
    std::printf("live heap: %zu bytes after 30 events, %zu after %d: %+.1f bytes per event\n", early.heap, late.heap, last,
                perEvent(static_cast<double>(early.heap), static_cast<double>(late.heap)));
    std::printf("engine objects: %zu, then %zu: %+.3f per event\n", early.engineObjects, late.engineObjects,
                perEvent(static_cast<double>(early.engineObjects), static_cast<double>(late.engineObjects)));
    std::printf("module handles: %zu, then %zu: %+.3f per event\n", early.handles, late.handles,
                perEvent(static_cast<double>(early.handles), static_cast<double>(late.handles)));
    std::printf("time: %.2f s for %d events: %.2f ms per event\n", late.seconds, last, perEvent(early.seconds, late.seconds) * 1000.0);
}

/// A stream's buffer that keeps nothing: it counts the bytes written and notes the most live
/// heap at any write.
class HeapAtWrites final : public std::streambuf {
public:
    size_t bytes = 0, mostHeap = 0;

protected:
    std::streamsize xsputn(const char*, std::streamsize count) override {
        Note();
        bytes += static_cast<size_t>(count);
        return count;
    }
    int_type overflow(int_type c) override {
        Note();
        if (!traits_type::eq_int_type(c, traits_type::eof())) ++bytes;
        return traits_type::not_eof(c);
    }

private:
    void Note() { mostHeap = std::max(mostHeap, LiveHeap()); }
};

/// The sprint with `requests` standings requests at its 300th frame, played in this process,
/// plain or with --json: the bytes it wrote on stdout and the most live heap at any of its writes.
HeapAtWrites PlayStandings(size_t requests, bool json) {
    nlohmann::json scenario = nlohmann::json::parse(std::ifstream(std::string(GAMECORE_SOURCE_DIR) + "/scenarios/sprint.json"));
    nlohmann::json& script = scenario["script"];
    for (size_t i = 0; i < requests; ++i) script.push_back({{"frame", 300}, {"event", "standings"}});
    std::stable_sort(script.begin(), script.end(), [](const auto& a, const auto& b) { return a["frame"] < b["frame"]; });
    const std::string path = TempFile("standings.json", scenario.dump());
    gchost::HostHooks hooks = gchost::DefaultHostHooks();
    hooks.loadModule = [](const std::string&) { return gchost::Module::FromExport(&__VornicInitializeAndRegisterDll); };
    gchost::ResetWorld();
    HeapAtWrites written;
    std::ostream out(&written);
    std::ostringstream errors;
    std::vector<std::string> arguments = {"--module", "(this process)", "--scenario", path};
    if (json) arguments.push_back("--json");
    EXPECT_EQ(gchost::RunHost(arguments, out, errors, hooks), gchost::kExitOk) << errors.str();
    gamecore::DestroyModuleState();
    gchost::ResetWorld();
    std::remove(path.c_str());
    return written;
}

// Every packet handed over to the host is told at the end of the run, plain or in the JSON
// document; what the run holds of them then is bounded by what it writes of them: about the
// bytes written of each answer, the script's own actions beside them (a run kept each
// standings answer whole, about 40 KB, and built all of them into documents before writing:
// 905 MB for 20,000 requests).
TEST(SoakRun, PacketsHandedOverCostTheRunAboutTheBytesItWritesOfThem) {
    constexpr size_t kRequests = 300;
    for (const bool json : {false, true}) {
        SCOPED_TRACE(json ? "--json" : "plain");
        const HeapAtWrites none = PlayStandings(0, json), many = PlayStandings(kRequests, json);
        const double written = static_cast<double>(many.bytes) - static_cast<double>(none.bytes);
        const double held = static_cast<double>(many.mostHeap) - static_cast<double>(none.mostHeap);
        EXPECT_GT(written, kRequests * 1000.0) << "bytes written of the answers";
        EXPECT_LT(held, 3 * written) << "bytes held while writing them";
    }
}

/// Notes, at one frame, the live heap and what giving the free lists of contexts and
/// bookmarks back to the heap would free then.
class PoolSampler final : public gchost::FrameDriver {
public:
    PoolSampler(int64_t frame, size_t& pooled) : frame_(frame), pooled_(pooled) {}
    void Frame(gchost::HostContext&, int64_t frame, double) override {
        if (frame != frame_) return;
        const size_t before = LiveHeap();
        gamecore::DrainFreeLists();
        pooled_ = before - LiveHeap();
    }

private:
    int64_t frame_;
    size_t& pooled_;
};

// An event fills the free lists with as many contexts and bookmarks as it had at once
// (hundreds of kilobytes with many entrants); free roam needs few. Once the event is over,
// the module has given them back. (Under the sanitizers nothing is ever listed.)
TEST(SoakRun, AFinishedEventLeavesNoContextsOrBookmarksWaitingForReuse) {
    size_t pooled = 0;
    std::string out, err;
    const int exitCode =
        PlayInProcess(1, std::make_unique<PoolSampler>(kFirstEvent + kPeriod - 5, pooled), out, err);  // back in free roam
    ASSERT_EQ(exitCode, gchost::kExitOk) << err;
    EXPECT_EQ(nlohmann::json::parse(out)["account"]["verdicts"].size(), 1u) << "the event was played to its end";
    EXPECT_LT(pooled, 4096u) << "bytes of contexts and bookmarks kept for reuse after the event";
}

}  // namespace
}  // namespace gamecore::e2e
