#pragma once
// World streaming. The world is cut into square sections of `sectionSize` in the x-z
// plane; the part of the world around the streaming focus (the first car, or a position
// set by the host) within `streamRadius` counts as streamed in. Each token lies at a place;
// when the monitor is enabled, every step compares each listened token's state with the
// last one reported and calls its listener on a change. Refreshing a token reports its
// present state at once. A destroyed token is gone: its listener is never called again.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "world/Objects.h"

namespace gchost {

struct HostStreamingToken final : HostObject {
    GCHOST_OBJECT_KIND("StreamingToken")
    std::array<float, 3> position{};
    float radius = 0.0f;
    void* listener = nullptr;  // the module's handle, held until the token is destroyed
    std::optional<bool> reported;  // the last state told to the listener
};

struct HostStreamingMonitor final : HostObject {
    GCHOST_OBJECT_KIND("StreamingMonitor")
    bool enabled = false;
    int enables = 0, disables = 0;
    std::vector<HostStreamingToken*> tokens;  // live tokens, in creation order
};

struct StreamingState {
    float sectionSize = 250.0f;
    float streamRadius = 300.0f;
    std::optional<std::array<float, 3>> focus;  // else the first car's position
    HostStreamingMonitor* monitor = nullptr;    // the engine's monitor, made on first use
    /// Calls into the module: the listener's stream-in (true) or stream-out (false)
    /// operation, and giving a listener handle back. Unset, the calls are only recorded.
    std::function<void(void* listener, bool streamedIn)> notify;
    std::function<void(void* listener)> releaseListener;
    struct Call {
        void* listener;
        bool streamedIn;
    };
    std::vector<Call> calls;  // every listener call, in order

    HostStreamingMonitor& Monitor();
};

int32_t SectionOf(const std::array<float, 3>& position, float sectionSize);
/// Whether the token's part of the world is streamed in now.
bool IsStreamedIn(const HostStreamingToken& token);
/// Tells the token's listener its present state (when it has one).
void ReportToken(HostStreamingToken& token, bool streamedIn);
/// Ends a token: gives its listener back and forgets it.
void DestroyToken(HostStreamingMonitor& monitor, HostStreamingToken* token);
/// One step: each changed token of an enabled monitor is reported.
void StepStreaming();

}  // namespace gchost
