#pragma once
// Engine services behind the static facades: the blackboard, the police and the local
// player's pursuit record, effects and hardware feedback, audio, navigation, the camera,
// locators and grids, in-game sequences and profiling. Each keeps what the module asked of
// it so that tests and the host's summary can read it back.

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "world/Objects.h"

namespace gchost {

struct HostBlackBoard final : HostObject {
    GCHOST_OBJECT_KIND("BlackBoard")
    std::array<uint32_t, 4> boards{};                   // the current board of each channel
    std::vector<std::pair<int32_t, uint32_t>> changes;  // every Change, in order
};

struct HostBoardMonitorPair final : HostObject {
    GCHOST_OBJECT_KIND("BoardMonitorPair")
    uint32_t board = 0, monitor = 0;
};

/// The engine's record of the local player's pursuit.
struct HostPursuit final : HostObject {
    GCHOST_OBJECT_KIND("Pursuit")
    int32_t copsDisabled = 0, copsRammed = 0, copsDeployed = 0, costToState = 0;
    int32_t spikeStripsDodged = 0, roadBlocksDodged = 0, infractions = 0;
    uint32_t durationMs = 0;
    double seconds = 0.0;  // the active time the duration is rounded from
    bool valid = true;
    void Reset() {
        copsDisabled = copsRammed = copsDeployed = costToState = 0;
        spikeStripsDodged = roadBlocksDodged = infractions = 0;
        durationMs = 0;
        seconds = 0.0;
        valid = true;
    }
};

struct PoliceState {
    uint32_t blockingFlags = 0;
    bool allowNewPursuitsAndCops = true;
    bool pursuitActive = false;
    bool synchronization = false;
    float heat = 0.0f;
    int32_t launchLevel = 0;
    bool launchFlag = false;
    int launches = 0, reinitiations = 0, kills = 0, copsSpawned = 0;
    struct Spawn {
        std::array<float, 3> position{}, vector{};  // direction of a roadblock, velocity of a rhino
        bool flag1 = false, flag2 = false;
    };
    std::vector<Spawn> roadblocks;
    std::vector<Spawn> rhinos;
    bool refuseSpawns = false;  // answer false to CreateRoadblock and CreateRhino
    HostPursuit* pursuit = nullptr;  // made on first use
};

struct EffectsState {
    std::vector<int32_t> effects;  // TriggerEffect, in order
    struct Blink {
        uint32_t colour;
        float a, b;
    };
    std::vector<Blink> blinks;
    std::vector<int32_t> pulses;
    int audioCommits = 0;
    bool navigating = false;
    std::array<float, 3> navigationTarget{};
    int navigations = 0, navigationStops = 0;
};

struct CameraState {
    int clears = 0;
    struct Cylinder {
        float x, y, z, extent1, extent2;
    };
    std::vector<Cylinder> bounds;  // since the last clear
    int assignments = 0;
    std::string preset;
    std::vector<std::string> presets;  // every Set, in order
    // While the spectate preset is set, the engine asks the event's spectate method once a
    // frame which car to show. One entry per spell of showing the same car: its world id
    // (0: the method named none), the first and the last request's clock ticks, and where
    // the car was at the last request.
    struct Watch {
        int32_t worldId = 0;
        int64_t from = 0, to = 0;
        std::array<float, 3> position{};
    };
    std::vector<Watch> watched;
    int spectateRequests = 0;
    // The pose used for projection and distance: a pinhole looking along +z from `eye`.
    std::array<float, 3> eye{0.0f, 0.0f, -10.0f};
    float focal = 1.0f;
};

struct HostLocation final : HostObject {
    GCHOST_OBJECT_KIND("Location")
    std::array<float, 3> position{}, direction{0.0f, 0.0f, 1.0f};
};

struct HostGrid final : HostObject {
    GCHOST_OBJECT_KIND("Grid")
    std::array<float, 3> start{}, direction{0.0f, 0.0f, 1.0f};
};

/// Grid layout: two cars a row, `rowSpacing` apart behind the start, `laneOffset` to each side.
struct GridLayout {
    float rowSpacing = 8.0f;
    float laneOffset = 3.0f;
};

struct HostHardware final : HostObject {
    GCHOST_OBJECT_KIND("Hardware")
};

struct HostProfile final : HostObject {
    GCHOST_OBJECT_KIND("InternalProfile")
    std::string name;
    int ends = 0;
};

struct HostTickKeeper final : HostObject {
    GCHOST_OBJECT_KIND("InternalTickKeeper")
    std::string name;
    std::vector<float> samples;
};

struct CinematicsState {
    std::vector<std::pair<std::string, std::string>> played;
    int resumes = 0;
};

struct ProfilingState {
    std::vector<std::string> scopesEnded;  // names, in order
};

struct ServicesState {
    HostBlackBoard* blackboard = nullptr;  // made on first use
    PoliceState police;
    EffectsState effects;
    CameraState camera;
    GridLayout grid;
    CinematicsState cinematics;
    ProfilingState profiling;
};

/// The engine's blackboard and the local player's pursuit record, made on first use.
HostBlackBoard& TheBlackBoard();
HostPursuit& ThePursuit();
/// Slot `index` of a grid: two cars a row, rows behind the start along the heading, the
/// even slots to the left and the odd ones to the right. Negative indexes take slot 0.
void GridSlot(const HostGrid& grid, const GridLayout& layout, int32_t index, std::array<float, 3>& position, std::array<float, 3>& direction);
/// Lets simulated time pass for the police: a running pursuit's duration grows.
void AdvancePolice(float seconds);

}  // namespace gchost
