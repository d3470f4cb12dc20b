// Every engine function the shipped scenarios call, failed in turn, costs at most its event.
// Each row is one input of the surface fuzz target (fuzz/SurfaceRun.h), with no call of the
// host's own: a scenario, and one engine function failing as the binding fails a function
// the engine lacks, either once (its first, second or third call from a frame on), or every
// call of it for 2, 5 or 30 frames, or every call of it to the end of the scenario's frames.
// The run then ends as the fuzz target ends it (closing frames back to free roam), and the
// target's checks hold (SurfaceChecks.h): the game flow takes the next enter-event message,
// every engine-side event is disposed and never called after its dispose, the loading screen
// is down, no car is pinned or under an override, no driver is left prepared or holding a
// behaviour, no gadget is shown twice or left shown, the minimap and the map icons are as
// before, and no driver's clean-up is made on a later take of it.
//
// The rows come from a plain run of each scenario, which records the engine functions called
// in each frame and the frames of the phases of each event the game flow enters (two races in
// a row have two events, each with its phases): the set-up (the event entered, up to
// the player's entrant running), the event running, its finish (the player's entrant past
// running), its teardown (the event's flow completed, back to free roam) and free roam after
// it. Each function fails from the first frame of each phase in which the plain run calls it.
// Each row plays in a child process, so that a violation (which traps) or a sanitizer's
// report fails that row alone.
//
// CI plays a fixed share of the rows (every stride-th, spread over the shards);
// GAMECORE_ENGINE_SWEEP=all plays them all, GAMECORE_ENGINE_SWEEP_SEED=N shifts the share,
// GAMECORE_ENGINE_SWEEP_SCENARIOS=<file>,<file> keeps the rows of those scenarios alone;
// GAMECORE_ENGINE_SWEEP_ROW=<hex input> plays one row and prints its run (the same bytes in a
// file are an input of fuzz_surface; GC_FUZZ_TRACE=1 prints the module's trace);
// GAMECORE_ENGINE_SWEEP_SEEDS=<folder> writes inputs of fuzz_surface into the folder that fail
// each engine function once in each phase (WriteSeeds): the seeds of fuzz/corpus/surface.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <tuple>
#include <sstream>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "SurfaceRun.h"

namespace gcsweep {
namespace {

constexpr uint64_t kShards = 4;
#if defined(__SANITIZE_ADDRESS__)
constexpr size_t kStride = 251;  // the rows CI plays under the sanitizers: one in this many
#else
constexpr size_t kStride = 29;
#endif
constexpr unsigned kRowSeconds = 120;  // a row that runs longer has a frame that does not return

const char* const kPhases[] = {"set-up", "running", "finish", "teardown", "free roam after"};
constexpr size_t kPhaseCount = std::size(kPhases);

/// How a row fails its function; the numbers are the fuzz input's (SurfaceRun.h).
struct Way {
    int code;
    const char* name;
    int before;  // calls that go through first (for a single failed call)
};
const Way kWays[] = {
    {0, "its 1st call fails", 0},    {1, "its 2nd call fails", 1},   {2, "its 3rd call fails", 2},    {3, "every call fails for 2 frames", -1},
    {4, "every call fails for 5 frames", -1}, {5, "every call fails for 30 frames", -1}, {6, "every call fails to the end of the scenario", -1},
};

std::optional<std::string> Environment(const char* name) {
    const char* text = std::getenv(name);
    if (text == nullptr || *text == '\0') return std::nullopt;
    return std::string(text);
}

/// What a child process printed, and how it ended.
struct Ended {
    bool clean = false;
    std::string output;
};

/// Runs `body` in a child process whose standard output and error are read back.
Ended InChild(const std::function<void()>& body) {
    std::fflush(nullptr);
    int pipe[2];
    if (::pipe(pipe) != 0) return {false, "no pipe"};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipe[0]);
        ::dup2(pipe[1], 1);
        ::dup2(pipe[1], 2);
        ::close(pipe[1]);
        ::alarm(kRowSeconds);
        body();
        std::fflush(nullptr);
#if defined(__SANITIZE_ADDRESS__)
        if (__lsan_do_recoverable_leak_check() != 0) ::_exit(3);
#endif
        ::_exit(0);
    }
    ::close(pipe[1]);
    Ended ended;
    std::array<char, 4096> buffer{};
    for (ssize_t got; (got = ::read(pipe[0], buffer.data(), buffer.size())) > 0;) ended.output.append(buffer.data(), static_cast<size_t>(got));
    ::close(pipe[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    ended.clean = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!ended.clean) {
        if (WIFSIGNALED(status))
            ended.output += "\n(ended by signal " + std::to_string(WTERMSIG(status)) + (WTERMSIG(status) == SIGALRM ? ": it ran too long" : "") + ")";
        else
            ended.output += "\n(exited " + std::to_string(WEXITSTATUS(status)) + ")";
    }
    return ended;
}

/// The engine function whose binding name ends with the journal's name of a call.
size_t FunctionOf(const std::string& journalName) {
    static const std::map<std::string, size_t> byName = [] {
        std::map<std::string, size_t> names;
        constexpr std::string_view kPrefix = "_Vornic_expose___";
        for (size_t i = 0; i < gcfuzz::kEngineFunctionCount; ++i) names[std::string(gcfuzz::kEngineFunctions[i]).substr(kPrefix.size())] = i;
        return names;
    }();
    const auto found = byName.find(journalName);
    return found == byName.end() ? SIZE_MAX : found->second;
}

/// A scenario's plain run: the engine functions called in each of the input's frames, and for
/// each event the game flow entered, in turn, the first frame of each of its phases.
struct Baseline {
    using Starts = std::array<int64_t, kPhaseCount + 1>;  // the last: where the next event begins, or the input's frames end
    std::vector<std::vector<size_t>> calls;  // by frame: the functions, once per call
    std::vector<Starts> events;
};

Baseline PlainRun(uint8_t scenario) {
    const Ended ended = InChild([scenario] {
        const uint8_t input[] = {gcfuzz::ScenarioBits(scenario)};
        gcfuzz::PlaySurfaceInput(input, sizeof input, [](int64_t frame, bool closing, const std::vector<gchost::JournalEntry>& calls, const std::string& state) {
            if (closing) return;
            std::printf("frame %lld %s\n", static_cast<long long>(frame), state.c_str());
            for (const gchost::JournalEntry& call : calls) std::printf("call %zu\n", FunctionOf(call.name));
            for (const std::string& line : gchost::TheConsole().lines) {
                // The player's entrant graph (not a graph it runs inside it), and the end of the
                // event's flow.
                static const std::regex transition(R"(^CS: Stategraph (\w+): Player is transitioning from \w+ to (\w+)$)");
                std::smatch match;
                if (std::regex_match(line, match, transition) && !match[1].str().ends_with("Subgraph")) std::printf("player %s\n", match[2].str().c_str());
                if (line.starts_with("Workflow Instance Completed: GameCore.Activities.Event.Modes.")) std::printf("completed\n");
            }
            gchost::TheConsole().lines.clear();
        });
    });
    EXPECT_TRUE(ended.clean) << ended.output;
    Baseline baseline;
    std::istringstream in(ended.output);
    std::string word, previousState;
    int64_t frame = -1;
    // Each phase begins after the one before it has had a frame.
    auto start = [&](size_t phase) {
        if (baseline.events.empty()) return;
        Baseline::Starts& starts = baseline.events.back();
        if (starts[phase] >= 0) return;
        int64_t from = frame;
        for (size_t before = 0; before < phase; ++before)
            if (starts[before] >= 0) from = std::max(from, starts[before] + 1);
        starts[phase] = from;
    };
    auto started = [&](size_t phase) { return !baseline.events.empty() && baseline.events.back()[phase] >= 0; };
    while (in >> word) {
        if (word == "frame") {
            std::string state;
            in >> frame;
            std::getline(in, state);
            baseline.calls.resize(static_cast<size_t>(frame) + 1);
            // The game flow's entry into an event begins that event's set-up.
            if (state == " event" && previousState != " event") {
                baseline.events.emplace_back().fill(-1);
                start(0);
            }
            if (state == " freeroam" && started(3)) start(4);
            previousState = state;
        } else if (word == "call") {
            size_t function = 0;
            in >> function;
            if (function != SIZE_MAX) baseline.calls.back().push_back(function);
        } else if (word == "player") {
            std::string to;
            in >> to;
            if (to == "running" || to == "inpursuit") start(1);
            else if (to != "countdown" && to != "cooldown" && started(1)) start(2);
        } else if (word == "completed") {
            start(3);
        }
    }
    for (size_t event = 0; event < baseline.events.size(); ++event) {
        Baseline::Starts& starts = baseline.events[event];
        starts[kPhaseCount] = event + 1 < baseline.events.size() ? baseline.events[event + 1][0] : static_cast<int64_t>(baseline.calls.size());
        // A phase that did not come takes no frame: it ends where the next one begins.
        for (size_t phase = kPhaseCount; phase-- > 0;)
            if (starts[phase] < 0) starts[phase] = starts[phase + 1];
    }
    return baseline;
}

struct Row {
    uint8_t scenario = 0;
    size_t function = 0;
    size_t event = 0;  // which of the events the scenario enters, in turn
    size_t phase = 0;
    const Way* way = nullptr;
    int64_t frame = 0;
    [[nodiscard]] std::vector<uint8_t> Input() const {
        const uint16_t word = static_cast<uint16_t>(function | (way->code << 10));
        return {static_cast<uint8_t>(gcfuzz::ScenarioBits(scenario) | (1 << 2)), static_cast<uint8_t>(frame), static_cast<uint8_t>(word & 0xff), static_cast<uint8_t>(word >> 8)};
    }
    [[nodiscard]] std::string Hex() const {
        std::string text;
        char digits[3];
        for (const uint8_t byte : Input()) std::snprintf(digits, sizeof digits, "%02x", byte), text += digits;
        return text;
    }
    [[nodiscard]] std::string Text() const {
        return std::string(gcfuzz::kScenarios[scenario].file) + ": " + gcfuzz::kEngineFunctions[function] + ", " + way->name + " from frame " +
               std::to_string(frame) + " (" + kPhases[phase] + (event > 0 ? " of event " + std::to_string(event + 1) : std::string()) + ")";
    }
};

/// Every row of every scenario, in a fixed order.
const std::vector<Row>& Matrix() {
    static const std::vector<Row> rows = [] {
        std::vector<Row> all;
        for (uint8_t scenario = 0; scenario < std::size(gcfuzz::kScenarios); ++scenario) {
            const Baseline baseline = PlainRun(scenario);
            std::cout << gcfuzz::kScenarios[scenario].file << ":";
            for (size_t event = 0; event < baseline.events.size(); ++event)
                for (size_t phase = 0; phase < kPhaseCount; ++phase)
                    std::cout << " " << kPhases[phase] << (event > 0 ? " of event " + std::to_string(event + 1) : std::string()) << " from frame "
                              << baseline.events[event][phase] << ",";
            std::cout << " " << baseline.calls.size() << " frames\n";
            EXPECT_FALSE(baseline.events.empty()) << gcfuzz::kScenarios[scenario].file << ": the plain run enters no event";
            for (size_t event = 0; event < baseline.events.size(); ++event)
                for (size_t phase = 0; phase < kPhaseCount; ++phase) {
                    // Each function from the first frame of the phase that calls it; the frame
                    // is one byte of the input.
                    const Baseline::Starts& starts = baseline.events[event];
                    std::map<size_t, int64_t> firstFrame;
                    for (int64_t frame = starts[phase]; frame < starts[phase + 1] && frame <= 0xff; ++frame)
                        for (const size_t function : baseline.calls[static_cast<size_t>(frame)]) firstFrame.try_emplace(function, frame);
                    for (const auto& [function, frame] : firstFrame) {
                        size_t callsFromThen = 0;
                        for (size_t later = static_cast<size_t>(frame); later < baseline.calls.size(); ++later)
                            for (const size_t each : baseline.calls[later]) callsFromThen += each == function ? 1 : 0;
                        for (const Way& way : kWays)
                            if (way.before < 0 || callsFromThen > static_cast<size_t>(way.before))
                                all.push_back({scenario, function, event, phase, &way, frame});
                    }
                }
        }
        return all;
    }();
    return rows;
}

std::vector<uint8_t> FromHex(const std::string& hex) {
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes.push_back(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

std::string Replay(const std::string& hex) {
    return "play it again: GAMECORE_ENGINE_SWEEP_ROW=" + hex + " build/dev/tests/gamecore_tests --gtest_filter='EngineSweep*'\n";
}

/// Writes inputs of fuzz_surface into the folder that fail each engine function once in each
/// phase that calls it (from the first frame of the phase that calls it, in the first scenario
/// that does; a second event's phases apart from a first's): three functions of one scenario
/// and phase an input, so that the fuzz target's minute reads them all. An input that does not
/// play clean is written as the inputs of its functions that do, one each.
void WriteSeeds(const std::string& folder) {
    static const char* const kPhaseNames[] = {"set_up", "running", "finish", "teardown", "free_roam_after"};
    std::set<std::tuple<size_t, size_t, size_t>> seen;  // function, event, phase
    std::map<std::tuple<uint8_t, size_t, size_t>, std::vector<const Row*>> groups;  // by scenario, event and phase
    for (const Row& row : Matrix())
        if (row.way->code == 0 && seen.insert({row.function, row.event, row.phase}).second) groups[{row.scenario, row.event, row.phase}].push_back(&row);
    auto shortName = [](const Row& row) { return std::string(gcfuzz::kEngineFunctions[row.function]).substr(std::strlen("_Vornic_expose___GameCore__")); };
    auto input = [](const std::vector<const Row*>& rows) {
        std::vector<uint8_t> bytes{static_cast<uint8_t>(gcfuzz::ScenarioBits(rows.front()->scenario) | (rows.size() << 2))};
        for (const Row* row : rows) {
            const std::vector<uint8_t> one = row->Input();
            bytes.insert(bytes.end(), one.begin() + 1, one.end());
        }
        return bytes;
    };
    auto plays = [](const std::vector<uint8_t>& bytes) { return InChild([&bytes] { gcfuzz::PlaySurfaceInput(bytes.data(), bytes.size()); }).clean; };
    size_t written = 0, left = 0;
    auto write = [&](const std::vector<const Row*>& rows, const std::vector<uint8_t>& bytes) {
        std::string name = std::string(gcfuzz::kScenarios[rows.front()->scenario].file);
        name = name.substr(0, name.find('.')) + "_" + kPhaseNames[rows.front()->phase] + (rows.front()->event > 0 ? "_of_event_" + std::to_string(rows.front()->event + 1) : std::string()) + "_fails_once";
        for (const Row* row : rows) name += "_" + shortName(*row);
        std::ofstream(folder + "/" + name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        ++written;
    };
    for (const auto& [key, rows] : groups)
        for (size_t i = 0; i < rows.size(); i += 3) {
            const std::vector<const Row*> pack(rows.begin() + static_cast<std::ptrdiff_t>(i), rows.begin() + static_cast<std::ptrdiff_t>(std::min(i + 3, rows.size())));
            if (plays(input(pack))) {
                write(pack, input(pack));
                continue;
            }
            for (const Row* row : pack) {
                if (plays(input({row}))) write({row}, input({row}));
                else ++left, std::cout << "left out (it does not play clean): " << row->Text() << "\n";
            }
        }
    std::cout << "wrote " << written << " inputs for " << seen.size() << " functions and phases into " << folder << "; " << left << " left out\n";
}

struct EngineSweep : ::testing::TestWithParam<uint64_t> {};

// Every engine function each scenario calls, failed once, for a span of frames or to the end
// of the scenario in each phase of its event, costs at most that event.
TEST_P(EngineSweep, EveryEngineFunctionFailingCostsAtMostItsEvent) {
    if (const std::optional<std::string> hex = Environment("GAMECORE_ENGINE_SWEEP_ROW")) {
        if (GetParam() != 0) GTEST_SKIP() << "the row plays in shard 0";
        const std::vector<uint8_t> input = FromHex(*hex);
        const Ended ended = InChild([&input] { gcfuzz::PlaySurfaceInput(input.data(), input.size()); });
        std::cout << ended.output << "\n";
        EXPECT_TRUE(ended.clean) << Replay(*hex);
        return;
    }
    if (const std::optional<std::string> folder = Environment("GAMECORE_ENGINE_SWEEP_SEEDS")) {
        if (GetParam() != 0) GTEST_SKIP() << "the seeds are written in shard 0";
        WriteSeeds(*folder);
        return;
    }
    const bool all = Environment("GAMECORE_ENGINE_SWEEP") == "all";
    const size_t seed = std::stoul(Environment("GAMECORE_ENGINE_SWEEP_SEED").value_or("0"));
    const std::optional<std::string> only = Environment("GAMECORE_ENGINE_SWEEP_SCENARIOS");
    const std::vector<Row>& rows = Matrix();
    const auto began = std::chrono::steady_clock::now();
    size_t played = 0, failures = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (!all && (i + seed) % kStride != 0) continue;
        if ((all ? i : i / kStride) % kShards != GetParam()) continue;
        const Row& row = rows[i];
        if (only && ("," + *only + ",").find("," + std::string(gcfuzz::kScenarios[row.scenario].file) + ",") == std::string::npos) continue;
        const std::vector<uint8_t> input = row.Input();
        const Ended ended = InChild([&input] { gcfuzz::PlaySurfaceInput(input.data(), input.size()); });
        ++played;
        if (!ended.clean) {
            ++failures;
            ADD_FAILURE() << row.Text() << "\n" << ended.output.substr(ended.output.size() > 4000 ? ended.output.size() - 4000 : 0) << "\n" << Replay(row.Hex());
        }
    }
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    std::cout << "played " << played << " of " << rows.size() << " rows in " << took << " s; " << failures << " failed\n";
}

INSTANTIATE_TEST_SUITE_P(Shards, EngineSweep, ::testing::Range<uint64_t>(0, kShards));

}  // namespace
}  // namespace gcsweep
