// Many events in one host process: the sprint's event played again and again. What the host
// keeps of each event goes with it (but for what the run's account needs), so neither the
// host's nor the module's live heap, engine objects or handles grow with the number of events.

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

#include <cstddef>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/CoreState.h"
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
};

constexpr int64_t kFirstEvent = 10;  // the frame of the first event's start
constexpr int64_t kPeriod = 300;     // frames of 50 ms from one event's start to the next

/// Notes the live heap, the engine objects and the module's handles just before each event
/// after the first starts, when the previous one is over.
class Sampler final : public gchost::FrameDriver {
public:
    explicit Sampler(std::vector<Sample>& samples) : samples_(samples) {}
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
        samples_.push_back(sample);
    }

private:
    std::vector<Sample>& samples_;
};

/// The sprint scenario with its event played `events` times in a row.
std::string RepeatedSprint(int events) {
    std::ifstream file(std::string(GAMECORE_SOURCE_DIR) + "/scenarios/sprint.json");
    nlohmann::json scenario = nlohmann::json::parse(file);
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
    return TempFile("soak.json", scenario.dump());
}

TEST(SoakRun, FiftyEventsInOneProcessLeaveTheLiveHeapObjectsAndHandlesWhereTheyWere) {
    constexpr int kEvents = 50;
    const std::string path = RepeatedSprint(kEvents);
    std::vector<Sample> samples;
    samples.reserve(kEvents);  // the samples' own storage is not a growth
    gchost::HostHooks hooks = gchost::DefaultHostHooks();
    hooks.loadModule = [](const std::string&) { return gchost::Module::FromExport(&__VornicInitializeAndRegisterDll); };
    auto makeEngine = hooks.makeEngineDriver;
    hooks.makeEngineDriver = [&](gchost::HostContext& context) {
        context.AddDriver(std::make_unique<Sampler>(samples));
        return makeEngine(context);
    };
    gchost::ResetWorld();
    std::ostringstream out, err;
    const std::vector<std::string> arguments = {"--module", "(this process)", "--scenario", path, "--step", "0.05", "--json"};
    const int exitCode = gchost::RunHost(arguments, out, err, hooks);
    gamecore::DestroyModuleState();
    gchost::ResetWorld();
    std::remove(path.c_str());
    ASSERT_EQ(exitCode, gchost::kExitOk) << err.str();
    const nlohmann::json document = nlohmann::json::parse(out.str());
    EXPECT_EQ(document["account"]["verdicts"].size(), 17u) << "the latest verdicts are kept: 16 of earlier events, and the last event's";
    EXPECT_EQ(document["account"]["verdicts"].back()["eventSessionId"], 900 + kEvents - 1) << "every event was played";
    EXPECT_EQ(document["account"]["events"].size(), 16u) << "the first 8 events and the latest 8";
    EXPECT_EQ(document["account"]["eventsLeftOut"], kEvents - 16);
    ASSERT_EQ(samples.size(), static_cast<size_t>(kEvents - 1));

    // What the run's account keeps is bounded (the latest 16 verdicts, the first 8 and the
    // latest 8 events, 32 game-flow states): by the thirtieth event every such list is full,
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

}  // namespace
}  // namespace gamecore::e2e
