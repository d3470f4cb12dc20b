// The cost of a race, counted in instructions under callgrind and in allocations by this
// program itself (see scripts/bench-instructions): the sprint scenario with N entrants (the
// local player, another player and N - 2 artificial drivers on cars of the moving world),
// played by the host in this process over the shipped module, loaded with dlopen as an
// engine loads it (libgamecore.so of the same build, through a link in /tmp whose path has
// one length wherever the tree lies, so that the counts do not follow the tree's path).
//
// Each frame of the host runs its drivers in order; this program wraps them so that a
// profile tells them apart:
//   gcbench_engine_frame  the engine driver's frame: the clock, then the engine object's
//                         update, with the host's answers to the engine calls it makes;
//   gcbench_world_frame   the moving world's step (cars move, volumes and streaming report,
//                         which can call into the module);
//   gcbench_host_frame    the other drivers: the scenario's script, the game-server
//                         stand-in, the session's step;
// and the host's loop between them is the rest. Running under
// `valgrind --tool=callgrind --toggle-collect=gcbench_engine_frame` counts the engine
// driver's frames alone.
//
// Regions (callgrind zeroes its counters before the first frame of a region and dumps them,
// named after the region, after its last):
//   start  from the frame that delivers the enter-event message to the frame in which the
//          countdown goes up on the HUD: the game flow leaves free roam, the event is built,
//          its flow sets the race up, the entrant graphs are built and load;
//   race   frames of the race in progress, from the 30th frame after the cars are let go:
//          the cars move, every entrant's score ticks and its listeners wait; no entrant
//          changes state;
//   idle   frames of free roam once the event is over and the game flow waits for the
//          next enter-event message: nothing is due, so the engine driver's frame is the
//          shipped module's idle frame.
// Each prints "region <name> frames <F> lines <L>": L the console lines the module wrote in
// the region.
//
// Outside valgrind the program also counts allocations (every operator new of the
// process): each is put down to the module or the host by the first caller on its stack
// (glibc's backtrace) that lies in the module's or this program's loaded object, passing
// over the C and C++ runtime libraries; an allocation with neither on its stack is "system".
// It prints, per region and part of the frame,
//   "allocations <region> <part> module <A> host <B> system <C>"
// with part one of engine, world, host, loop; and the module's live heap (bytes allocated
// by the module and not yet freed, wherever they are freed) at the start of the frame that
// delivers the enter-event message and after the last frame, once the event is over:
//   "heap module before <bytes> after <bytes> event-over <yes|no>".
//
// Usage: gamecore_race_cost [--entrants N>=2] [--module PATH]

#include <valgrind/callgrind.h>

#include <dlfcn.h>
#include <execinfo.h>
#include <link.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <new>
#include <sstream>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

#include <nlohmann/json.hpp>

#include "runtime/HostApp.h"
#include "runtime/Module.h"
#include "runtime/Runtime.h"
#include "world/World.h"

// ---- allocations, told apart by the loaded object that asked for them ----

namespace {

enum Owner : uint8_t { kModule, kHost, kSystem, kOwners };
enum Part : uint8_t { kEngine, kWorld, kHostDrivers, kLoop, kParts };
enum RegionId : uint8_t { kNoRegion, kStart, kRace, kIdle, kRegions };
constexpr const char* kOwnerNames[] = {"module", "host", "system"};
constexpr const char* kPartNames[] = {"engine", "world", "host", "loop"};
constexpr const char* kRegionNames[] = {"none", "start", "race", "idle"};

// Every block carries a header in front of it: its size, the distance from the start of the
// block malloc gave to the pointer handed out, and its owner.
struct Header {
    uint64_t size;
    uint32_t offset;
    uint32_t owner;
};
static_assert(sizeof(Header) == 16);

struct Range {
    uintptr_t begin = 0, end = 0;
};
std::vector<Range> g_moduleRanges, g_hostRanges;  // filled once the module is loaded, before counting
bool g_classify = false;                           // counting is on (outside valgrind, after start-up)
thread_local bool t_inside = false;                // the classifier's own allocations are not counted
Part g_part = kLoop;
RegionId g_region = kNoRegion;
uint64_t g_counts[kRegions][kParts][kOwners] = {};
int64_t g_live[kOwners] = {};

bool In(const std::vector<Range>& ranges, uintptr_t address) {
    for (const Range& r : ranges)
        if (address >= r.begin && address < r.end) return true;
    return false;
}

/// The owner of an allocation: the first frame above operator new that lies in the module or
/// in this program. Frames 0 and 1 are this function and operator new itself.
__attribute__((noinline)) Owner ClassifyCaller() {
    void* frames[48];
    const int count = backtrace(frames, 48);
    for (int i = 2; i < count; ++i) {
        const auto address = reinterpret_cast<uintptr_t>(frames[i]);
        if (In(g_moduleRanges, address)) return kModule;
        if (In(g_hostRanges, address)) return kHost;
    }
    return kSystem;
}

__attribute__((always_inline)) inline void* Allocate(std::size_t size, std::size_t align, bool nothrow) {
    Owner owner = kSystem;
    if (g_classify && !t_inside) {
        t_inside = true;
        owner = ClassifyCaller();
        ++g_counts[g_region][g_part][owner];
        g_live[owner] += static_cast<int64_t>(size);
        t_inside = false;
    }
    const std::size_t offset = align > sizeof(Header) ? align : sizeof(Header);
    void* block = align > alignof(std::max_align_t) ? std::aligned_alloc(align, (offset + size + align - 1) / align * align)
                                                   : std::malloc(offset + size);
    if (block == nullptr) {
        if (nothrow) return nullptr;
        throw std::bad_alloc();
    }
    char* p = static_cast<char*>(block) + offset;
    *reinterpret_cast<Header*>(p - sizeof(Header)) = Header{size, static_cast<uint32_t>(offset), owner};
    return p;
}

__attribute__((always_inline)) inline void Free(void* p) noexcept {
    if (p == nullptr) return;
    const Header header = *reinterpret_cast<Header*>(static_cast<char*>(p) - sizeof(Header));
    if (header.owner != kSystem) g_live[header.owner] -= static_cast<int64_t>(header.size);
    std::free(static_cast<char*>(p) - header.offset);
}

}  // namespace

__attribute__((noinline)) void* operator new(std::size_t size) { return Allocate(size, 0, false); }
__attribute__((noinline)) void* operator new[](std::size_t size) { return Allocate(size, 0, false); }
__attribute__((noinline)) void* operator new(std::size_t size, std::align_val_t align) {
    return Allocate(size, static_cast<std::size_t>(align), false);
}
__attribute__((noinline)) void* operator new[](std::size_t size, std::align_val_t align) {
    return Allocate(size, static_cast<std::size_t>(align), false);
}
__attribute__((noinline)) void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size, 0, true); }
__attribute__((noinline)) void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size, 0, true); }
__attribute__((noinline)) void* operator new(std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
    return Allocate(size, static_cast<std::size_t>(align), true);
}
__attribute__((noinline)) void* operator new[](std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
    return Allocate(size, static_cast<std::size_t>(align), true);
}
void operator delete(void* p) noexcept { Free(p); }
void operator delete[](void* p) noexcept { Free(p); }
void operator delete(void* p, std::size_t) noexcept { Free(p); }
void operator delete[](void* p, std::size_t) noexcept { Free(p); }
void operator delete(void* p, std::align_val_t) noexcept { Free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { Free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { Free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { Free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { Free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { Free(p); }

// ---- the frame's parts, as functions a profile names ----

extern "C" {
__attribute__((noinline)) void gcbench_engine_frame(gchost::FrameDriver* d, gchost::HostContext* c, int64_t frame, double step) {
    d->Frame(*c, frame, step);
    asm volatile("");
}
__attribute__((noinline)) void gcbench_world_frame(gchost::FrameDriver* d, gchost::HostContext* c, int64_t frame, double step) {
    d->Frame(*c, frame, step);
    asm volatile("");
}
__attribute__((noinline)) void gcbench_host_frame(gchost::FrameDriver* d, gchost::HostContext* c, int64_t frame, double step) {
    d->Frame(*c, frame, step);
    asm volatile("");
}
}

namespace {

/// A path of this run's own in /tmp of one length whatever the process id, ending in `end`.
/// What is counted must not follow where the tree lies or the process id: the host finds its
/// objects by their addresses, whose layout follows the lengths of the texts allocated before
/// them, among them the paths the host and the loader keep (the module's, the scenario's).
std::string PathFree(const std::string& end) {
    char id[16];
    std::snprintf(id, sizeof id, "%010ld", static_cast<long>(::getpid()));
    return std::string("/tmp/gamecore_race_cost_") + id + end;
}

constexpr int kEnterFrame = 10;  // the sprint's script posts the enter-event message then
constexpr int kSettle = 30;      // frames after the cars are let go before the race region
constexpr int kRaceFrames = 120;
constexpr int kIdleFrame = 1150;  // the sprint's event is over (its post-race screen resumed at 1,100)
constexpr int kIdleFrames = 40;

/// The sprint with N entrants: its two players, and N - 2 artificial drivers each on a car
/// of its own (the sprint's two, then more, with speeds from 30 down to 23 m/s in turn).
std::string Sprint(int entrants) {
    std::ifstream in(GAMECORE_SOURCE_DIR "/scenarios/sprint.json");  // no text of the tree's path on the heap (see PathFree)
    nlohmann::json scenario = nlohmann::json::parse(in);
    constexpr int kOwnDrivers = 2;  // the sprint's script joins two artificial drivers, on cars 3 and 4
    if (entrants < 2 + kOwnDrivers) {
        const int drop = 2 + kOwnDrivers - entrants;
        nlohmann::json& script = scenario["script"];
        for (int d = 0; d < drop; ++d) {
            for (auto it = script.end(); it != script.begin();) {
                --it;
                if (it->contains("join")) {
                    script.erase(it);
                    break;
                }
            }
            scenario["vehicles"].erase(scenario["vehicles"].size() - 1);
        }
    }
    for (int i = 0; i < entrants - 2 - kOwnDrivers; ++i) {
        const std::string driver = "drivers.extra" + std::to_string(i);
        const std::string hash = std::to_string(0x1a2b3d00 + i);
        scenario["records"].push_back({{"key", driver},
                                       {"attributes", {{{"key", "0x25afe084"}, {"type", "uint32"}, {"value", hash}},
                                                       {{"key", "0x8a7650f8"}, {"type", "text"}, {"values", {"car_alpha"}}}}}});
        scenario["localization"]["hashes"][hash] = "Extra " + std::to_string(i);
        scenario["vehicles"].push_back({{"name", "car_alpha"},
                                        {"pinned", true},
                                        {"drive", {{"layout", "layouts.sprint"}, {"speed", 30 - i % 8}, {"loop", false}}}});
        scenario["script"].push_back({{"frame", 6}, {"join", "ai"}, {"driver", driver}, {"car", 5 + i}});
    }
    const std::string path = PathFree(".json");
    std::ofstream(path) << scenario.dump();
    return path;
}

/// The address ranges of the module's and of this program's loaded segments.
void FindObjects(const std::string& modulePath) {
    struct Search {
        std::string module;
        bool first = true;
    } search{modulePath.substr(modulePath.find_last_of('/') + 1)};
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            auto& s = *static_cast<Search*>(data);
            std::vector<Range>* into = nullptr;
            if (s.first) into = &g_hostRanges;  // the program itself comes first
            else if (std::strstr(info->dlpi_name, s.module.c_str()) != nullptr) into = &g_moduleRanges;
            s.first = false;
            if (into == nullptr) return 0;
            for (int i = 0; i < info->dlpi_phnum; ++i)
                if (info->dlpi_phdr[i].p_type == PT_LOAD) {
                    const uintptr_t begin = info->dlpi_addr + info->dlpi_phdr[i].p_vaddr;
                    into->push_back(Range{begin, begin + info->dlpi_phdr[i].p_memsz});
                }
            return 0;
        },
        &search);
}

/// Runs one of the host's drivers under the name of its part.
class PartDriver final : public gchost::FrameDriver {
public:
    using Run = void (*)(gchost::FrameDriver*, gchost::HostContext*, int64_t, double);
    PartDriver(std::unique_ptr<gchost::FrameDriver> inner, Part part, Run run) : inner_(std::move(inner)), part_(part), run_(run) {}
    void Begin(gchost::HostContext& context) override { inner_->Begin(context); }
    void End(gchost::HostContext& context) override { inner_->End(context); }
    void Report(nlohmann::json& document, const gchost::DocumentMembers& wanted) const override { inner_->Report(document, wanted); }
    void Frame(gchost::HostContext& context, int64_t frame, double step) override {
        g_part = part_;
        run_(inner_.get(), &context, frame, step);
        g_part = kLoop;
    }

private:
    std::unique_ptr<gchost::FrameDriver> inner_;
    Part part_;
    Run run_;
};

/// The regions: opened by the first driver of a frame, closed by the last.
class Regions {
public:
    explicit Regions(bool counting) : counting_(counting) {}

    void FrameBegins(int64_t frame) {
        if (frame == kEnterFrame) {
            heapBefore_ = g_live[kModule];
            Open(Phase::Start);
        } else if (openRace_) {
            openRace_ = false;
            Open(Phase::Race);
        } else if (frame == kIdleFrame && phase_ == Phase::Raced && gchost::TheWorld().gameplay.currentEvent == nullptr) {
            Open(Phase::Idle);
        }
    }
    void FrameEnds() {
        heapAfter_ = g_live[kModule];
        eventOver_ = gchost::TheWorld().gameplay.currentEvent == nullptr;
        if (phase_ == Phase::Start) {
            ++frames_;
            if (!gchost::TheWorld().session.flashers.showing.empty()) Close(Phase::Countdown);
        } else if (phase_ == Phase::Countdown) {
            const gchost::HostVehicle* car = gchost::TheWorld().moving.vehicles.FindByWorldId(1);
            if (car != nullptr && !car->pinned && ++settled_ == kSettle) openRace_ = true;
        } else if (phase_ == Phase::Race && ++frames_ == kRaceFrames) {
            Close(Phase::Raced);
        } else if (phase_ == Phase::Idle && ++frames_ == kIdleFrames) {
            Close(Phase::Done);
        }
    }
    void Finish() const {
        std::printf("heap module before %lld after %lld event-over %s\n", static_cast<long long>(heapBefore_),
                    static_cast<long long>(heapAfter_), eventOver_ ? "yes" : "no");
    }
    [[nodiscard]] bool Complete() const { return phase_ == Phase::Done; }

private:
    enum class Phase { Before, Start, Countdown, Race, Raced, Idle, Done };
    void Open(Phase phase) {
        frames_ = 0;
        phase_ = phase;
        lines_ = gchost::TheConsole().Total();
        g_region = phase == Phase::Start ? kStart : phase == Phase::Race ? kRace : kIdle;
        CALLGRIND_ZERO_STATS;
    }
    void Close(Phase next) {
        const char* name = kRegionNames[g_region];
        CALLGRIND_DUMP_STATS_AT(name);
        std::printf("region %s frames %d lines %llu\n", name, frames_,
                    static_cast<unsigned long long>(gchost::TheConsole().Total() - lines_));
        if (counting_)
            for (int part = 0; part < kParts; ++part) {
                const uint64_t* c = g_counts[g_region][part];
                std::printf("allocations %s %s module %llu host %llu system %llu\n", name, kPartNames[part],
                            static_cast<unsigned long long>(c[kModule]), static_cast<unsigned long long>(c[kHost]),
                            static_cast<unsigned long long>(c[kSystem]));
            }
        g_region = kNoRegion;
        phase_ = next;
    }

    bool counting_;
    Phase phase_ = Phase::Before;
    int frames_ = 0;
    int settled_ = 0;
    bool openRace_ = false;
    uint64_t lines_ = 0;
    int64_t heapBefore_ = 0;
    int64_t heapAfter_ = 0;  // at the end of the latest frame
    bool eventOver_ = false;
};

class FrameBegins final : public gchost::FrameDriver {
public:
    explicit FrameBegins(Regions& regions) : regions_(regions) {}
    void Frame(gchost::HostContext&, int64_t frame, double) override { regions_.FrameBegins(frame); }

private:
    Regions& regions_;
};

/// The engine driver, last of the frame: closes the regions.
class FrameEnds final : public gchost::FrameDriver {
public:
    FrameEnds(std::unique_ptr<gchost::FrameDriver> engine, Regions& regions) : engine_(std::move(engine)), regions_(regions) {}
    void Begin(gchost::HostContext& context) override { engine_->Begin(context); }
    void End(gchost::HostContext& context) override { engine_->End(context); }
    void Report(nlohmann::json& document, const gchost::DocumentMembers& wanted) const override { engine_->Report(document, wanted); }
    void Frame(gchost::HostContext& context, int64_t frame, double step) override {
        engine_->Frame(context, frame, step);
        regions_.FrameEnds();
    }

private:
    std::unique_ptr<gchost::FrameDriver> engine_;
    Regions& regions_;
};

const char* ArgumentAfter(int argc, char** argv, const char* name, const char* fallback) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], name) == 0) return argv[i + 1];
    return fallback;
}

}  // namespace

int main(int argc, char** argv) {
    const int entrants = std::atoi(ArgumentAfter(argc, argv, "--entrants", "8"));
    const char* const modulePath = ArgumentAfter(argc, argv, "--module", GAMECORE_MODULE_PATH);
    if (entrants < 2 || entrants > 64) {
        std::fprintf(stderr, "usage: gamecore_race_cost [--entrants N (2..64)] [--module PATH]\n");
        return 2;
    }
    const bool counting = RUNNING_ON_VALGRIND == 0;
    if (counting) {  // glibc loads the unwinder on the first backtrace
        void* frames[4];
        backtrace(frames, 4);
    }

    const std::string path = Sprint(entrants);
    // The module is loaded through a link of one length (PathFree), named as the module is.
    const char* const slash = std::strrchr(modulePath, '/');
    const std::string link = PathFree(std::string("_") + (slash != nullptr ? slash + 1 : modulePath));
    std::remove(link.c_str());
    char* const absolute = modulePath[0] == '/' ? nullptr : ::realpath(modulePath, nullptr);  // the link lies in /tmp
    const int linked = ::symlink(absolute != nullptr ? absolute : modulePath, link.c_str());
    std::free(absolute);
    if (linked != 0) {
        std::fprintf(stderr, "cannot link %s to %s\n", link.c_str(), modulePath);
        return 1;
    }
    Regions regions(counting);
    gchost::HostHooks hooks = gchost::DefaultHostHooks();
    auto makeEngine = hooks.makeEngineDriver;
    hooks.makeEngineDriver = [&, makeEngine](gchost::HostContext& context) -> std::unique_ptr<gchost::FrameDriver> {
        // The scenario's drivers are in place: name each by its part of the frame.
        int worlds = 0;
        for (auto& driver : context.drivers) {
            const bool world = std::strstr(typeid(*driver).name(), "MovingWorldDriver") != nullptr;
            worlds += world ? 1 : 0;
            driver = std::make_unique<PartDriver>(std::move(driver), world ? kWorld : kHostDrivers,
                                                  world ? &gcbench_world_frame : &gcbench_host_frame);
        }
        if (worlds != 1) throw std::runtime_error("the moving world's driver is not among the scenario's drivers");
        context.drivers.insert(context.drivers.begin(), std::make_unique<FrameBegins>(regions));
        if (counting) {
            FindObjects(modulePath);
            g_classify = true;
        }
        return std::make_unique<FrameEnds>(std::make_unique<PartDriver>(makeEngine(context), kEngine, &gcbench_engine_frame), regions);
    };
    std::ostringstream out, err;
    const std::vector<std::string> arguments = {"--module", link, "--scenario", path};
    const int exitCode = gchost::RunHost(arguments, out, err, hooks);
    g_classify = false;
    std::remove(path.c_str());
    std::remove(link.c_str());
    if (exitCode != gchost::kExitOk) {
        std::fprintf(stderr, "the race did not run: %s\n", err.str().c_str());
        return 1;
    }
    if (!regions.Complete()) {
        std::fprintf(stderr, "the race did not reach the end of its regions\n");
        return 1;
    }
    if (counting) regions.Finish();
    return 0;
}
