// The cost of the workflow engine, counted in instructions under callgrind (see
// scripts/bench-instructions) and in allocations by this program itself.
//
// The workload: N race entrants side by side, each a state graph of ten states. State i has
// 3 + i%4 entry steps and 1 + i%3 transitions to the next state: a message on the entrant's
// own port, a wait of 3,600 s of simulation time, another message. The host's engine driver
// runs the frames (clock, then the engine's update through the module's host-callable
// surface), and the trace is formatted and written to a console that discards it (and
// counts its lines).
//
// A transition frame posts one message to one entrant's port, then runs: the message is made
// before the frame's update and freed when it has been delivered, as a poster's would be; its
// trigger closes, its state hands over to the next state, whose entry runs and whose
// transitions start.
//
// Regions, each measured over F frames (--frames):
//   idle        frames in which nothing is due;
//   transition  transition frames, warm: before the regions every entrant has passed through
//               every state twice, so every element has run before and its trace lines are
//               kept;
//   idle-tick   idle frames with one simulation-tick element running (period 1 s);
//   idle-ticks  idle frames with eight of them running.
// With --first-visit the graphs are fresh, as a race's are: they start (every entrant enters
// its first state) and, after an idle region, the regions are
//   first-visit transition frames in turns over the entrants, each entering a state for the
//               first time (nine rounds of N frames at most, as each graph has ten states):
//               every element of the state left closes, and every element of the state
//               entered runs, for the first time.
// Each region is framed by callgrind client requests (zero before, dump after; no effect
// outside valgrind) and prints one line:
//   "region <name> frames <F> allocations <A> lines <L>"
// with A the allocations (every operator new of the process) and L the trace lines.
//
// Usage: gamecore_cost [--entrants N] [--frames F] [--first-visit]

#include <valgrind/callgrind.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "Parallel.h"

#include "activities/components/Timer.h"
#include "workflow/MessageHandlerActivity.h"
#include "surface/Registration.h"
#include "bus/messages/LocalMessages.h"
#include "gamecore/abi.h"
#include "runtime/EngineDriver.h"
#include "runtime/HostApp.h"
#include "runtime/Module.h"
#include "runtime/Runtime.h"
#include "workflow/Arguments.h"
#include "gameplay/Engine.h"
#include "workflow/SimulationTick.h"
#include "workflow/StateGraph.h"
#include "workflow/WorkflowInstance.h"
#include "world/World.h"

// ---- allocation counting: every global operator new of the process ----

namespace {
std::atomic<uint64_t> g_allocations{0};

void* Allocate(std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void* AllocateAligned(std::size_t size, std::align_val_t align) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    std::size_t a = static_cast<std::size_t>(align);
    std::size_t rounded = (size + a - 1) / a * a;
    if (void* p = std::aligned_alloc(a, rounded == 0 ? a : rounded)) return p;
    throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, std::align_val_t align) { return AllocateAligned(size, align); }
void* operator new[](std::size_t size, std::align_val_t align) { return AllocateAligned(size, align); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size == 0 ? 1 : size);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

namespace {

using GameCore::Messages::OnEnterSafeHouse;
using GameCore::Messages::OnEnterWorld;
using GameCore::Workflow::ContextPtr;
using GameCore::Workflow::ElementPtr;
using GameCore::Workflow::Activities::Sequence;
using GameCore::Workflow::Activities::State;
using GameCore::Workflow::Activities::StateGraph;
using GameCore::Workflow::Activities::Transition;

constexpr int kStates = 10;
constexpr float kStep = 1.0f / 60.0f;
constexpr uint32_t kFirstPort = 0x4000;

/// A trigger that ends its wait on the first message of its class on its port.
template <typename T>
struct CloseOnReceive : GameCore::Workflow::Activities::MessageHandler<T> {
    using GameCore::Workflow::Activities::MessageHandler<T>::MessageHandler;
    void OnExecute(const ContextPtr&) override {}
    void OnMessage(const std::shared_ptr<T>&) override { this->Close(); }
};

/// A periodic element that does nothing when it ticks.
struct Idle : GameCore::Workflow::Activities::SimulationTick {
    using SimulationTick::SimulationTick;
    void OnExecute(const ContextPtr&) override {}
    void Tick(float) override {}
};

using gamecore::bench::Parallel;

float AnHour() { return 3600.0f; }

std::string StateName(int i) { return "S" + std::to_string(i % kStates); }

ElementPtr EntrantGraph(uint32_t port) {
    auto graph = std::make_shared<StateGraph>(std::string("Entrant"));
    auto wait = std::make_shared<GameCore::Workflow::InArgument<float>>(
        GameCore::Workflow::InArgumentHandler<float>::Static<&AnHour>());
    for (int i = 0; i < kStates; ++i) {
        auto state = std::make_shared<State>(StateName(i));
        for (int s = 0; s < 3 + i % 4; ++s) state->get_Entry()->get_Children().push_back(std::make_shared<Sequence>());
        const std::string next = StateName(i + 1);
        auto& transitions = state->get_Transitions();
        transitions.push_back(std::make_shared<Transition>(next, std::make_shared<CloseOnReceive<OnEnterWorld>>(port)));
        if (i % 3 >= 1)
            transitions.push_back(std::make_shared<Transition>(next, std::make_shared<GameCore::Activities::Components::Timer>(wait)));
        if (i % 3 >= 2)
            transitions.push_back(std::make_shared<Transition>(next, std::make_shared<CloseOnReceive<OnEnterSafeHouse>>(port)));
        graph->get_States().push_back(state);
    }
    graph->set_InitialState(StateName(0));
    return graph;
}

int g_entrants = 8;
std::shared_ptr<Parallel> g_root;

ElementPtr Flow(const std::shared_ptr<GameCore::Manager>&) { return g_root; }

// The console that discards: the trace is still formatted and handed over, line by line.
uint64_t g_lines = 0;
void DiscardWCharArray(const uint16_t* chars, int32_t count) {
    if (count > 0 && chars[count - 1] == u'\n') ++g_lines;
}
void* Resolve(const char* library, const char* function) {
    if (library != nullptr && function != nullptr && std::strcmp(library, GC_LIBRARY_RUNTIME) == 0 &&
        std::strcmp(function, "PrintWCharArray") == 0)
        return reinterpret_cast<void*>(&DiscardWCharArray);
    return gchost::Resolve(library, function);
}

struct Region {
    const char* name;
    uint64_t allocations;
    int frames;
    uint64_t lines;
};

int ArgumentAfter(int argc, char** argv, const char* name, int fallback) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], name) == 0) return std::atoi(argv[i + 1]);
    return fallback;
}

bool Flag(int argc, char** argv, const char* name) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], name) == 0) return true;
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    g_entrants = ArgumentAfter(argc, argv, "--entrants", 8);
    const int frames = ArgumentAfter(argc, argv, "--frames", 200);
    const bool firstVisit = Flag(argc, argv, "--first-visit");
    if (g_entrants < 1 || frames < 1) {
        std::cerr << "usage: gamecore_cost [--entrants N>=1] [--frames F>=1] [--first-visit]\n";
        return 2;
    }

    gchost::ResetWorld();
    auto module = gchost::Module::FromExport(&__VornicInitializeAndRegisterDll);
    module->FillRuntimeServices();
    module->Record().runtimeServices[GC_SERVICE_RESOLVE] = reinterpret_cast<void*>(&Resolve);
    module->RunStaticInitialization();
    if (module->RunEntry({}) != 0) return 1;

    g_root = std::make_shared<Parallel>();
    for (int e = 0; e < g_entrants; ++e) g_root->children.push_back(EntrantGraph(kFirstPort + static_cast<uint32_t>(e)));
    GameCore::Engine::SetGameFlowFactory(&Flow);

    gchost::HostOptions options;
    gchost::HostContext context{options, std::cout, std::cerr, nullptr, nullptr, {}};
    context.module = module.get();
    auto driver = gchost::MakeEngineDriver(context);
    driver->Begin(context);
    int64_t frame = 0;
    auto run = [&](int count) {
        for (int i = 0; i < count; ++i) driver->Frame(context, frame++, kStep);
    };
    int next = 0;
    auto transition = [&] {
        const uint32_t port = kFirstPort + static_cast<uint32_t>(next++ % g_entrants);
        std::make_shared<OnEnterWorld>()->Post(port);
        driver->Frame(context, frame++, kStep);
    };

    run(2);  // the flow starts, every entrant enters its first state and waits
    if (!firstVisit) {
        // Warm-up: every entrant passes through every state twice.
        for (int i = 0; i < 2 * kStates * g_entrants; ++i) transition();
        run(10);
    }

    std::vector<Region> regions;
    auto measure = [&](const char* name, int count, auto&& body) {
        CALLGRIND_ZERO_STATS;
        const uint64_t before = g_allocations.load();
        const uint64_t lines = g_lines;
        for (int i = 0; i < count; ++i) body();
        const uint64_t allocations = g_allocations.load() - before;
        CALLGRIND_DUMP_STATS_AT(name);
        regions.push_back(Region{name, allocations, count, g_lines - lines});
    };
    auto report = [&] {
        for (const Region& r : regions)
            std::printf("region %s frames %d allocations %llu lines %llu\n", r.name, r.frames,
                        static_cast<unsigned long long>(r.allocations), static_cast<unsigned long long>(r.lines));
    };

    measure("idle", frames, [&] { run(1); });
    if (firstVisit) {
        measure("first-visit", std::min(frames, (kStates - 1) * g_entrants), transition);
        report();
        driver->End(context);
        g_root = nullptr;
        return 0;
    }
    measure("transition", frames, transition);
    // Simulation ticks join through workflow instances of their own; the next frame starts
    // them. Each ticks once a second.
    std::vector<std::shared_ptr<GameCore::Workflow::WorkflowInstance>> tickers;
    auto startTicks = [&](int count) {
        auto root = std::make_shared<Parallel>();
        for (int t = 0; t < count; ++t) root->children.push_back(std::make_shared<Idle>(1.0f));
        tickers.push_back(GameCore::Workflow::WorkflowInstance::Create(root));
        tickers.back()->Start();
        run(120);
    };
    startTicks(1);
    measure("idle-tick", frames, [&] { run(1); });
    startTicks(7);
    measure("idle-ticks", frames, [&] { run(1); });

    report();
    driver->End(context);
    for (const auto& ticker : tickers) ticker->Stop();
    g_root = nullptr;
    return 0;
}
