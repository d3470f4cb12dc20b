/*
 * Tells listeners when their token's position comes within the streaming radius of a focus point
 * or leaves it. StepStreaming compares each token's current state with the last one reported and
 * passes changes to ReportToken. The monitor, focus, radius and callbacks are shared through
 * TheWorld().moving.streaming.
 */
#include "world/Streaming.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "world/Polyline.h"
#include "world/World.h"

namespace gchost {

HostStreamingMonitor& StreamingState::Monitor() {
    if (monitor == nullptr) monitor = TheWorld().objects.MakePermanent<HostStreamingMonitor>();
    return *monitor;
}

int32_t SectionOf(const std::array<float, 3>& position, float sectionSize) {
    // Column and row of the section, 1000 columns to a row, clamped to stay in range.
    auto cell = [&](float value) {
        // Floor rather than truncation, so -50 and 50 fall in different cells. With a section size
        // of 100, x 250 and z -50 give column 502 and row 499, hence 499502.
        const double c = std::floor(static_cast<double>(value) / sectionSize);
        // A quotient that is not finite counts as cell 0. The clamp keeps columns within 1 to 999,
        // so they never spill into the row.
        return static_cast<int32_t>(std::clamp(std::isfinite(c) ? c : 0.0, -499.0, 499.0));
    };
    return (cell(position[2]) + 500) * 1000 + (cell(position[0]) + 500);
}

namespace {
std::optional<std::array<float, 3>> Focus() {
    const auto& streaming = TheWorld().moving.streaming;
    // A focus set explicitly wins over the first car; with neither, nothing counts as streamed in.
    if (streaming.focus) return streaming.focus;
    const auto& cars = TheWorld().moving.vehicles.cars;
    if (!cars.empty()) return cars.front()->position;
    return std::nullopt;
}
}  // namespace

bool IsStreamedIn(const HostStreamingToken& token) {
    const auto focus = Focus();
    if (!focus) return false;
    return PlanarDistance(*focus, token.position) <= TheWorld().moving.streaming.streamRadius;
}

void ReportToken(HostStreamingToken& token, bool streamedIn) {
    // Stored before the callback, which may destroy the token; nothing touches the token after
    // that call.
    token.reported = streamedIn;
    if (token.listener == nullptr) return;
    auto& streaming = TheWorld().moving.streaming;
    streaming.calls.push_back({token.listener, streamedIn});
    if (streaming.notify) streaming.notify(token.listener, streamedIn);
}

void DestroyToken(HostStreamingMonitor& monitor, HostStreamingToken* token) {
    auto& tokens = monitor.tokens;
    tokens.erase(std::remove(tokens.begin(), tokens.end(), token), tokens.end());
    void* listener = token->listener;
    // The listener is saved and detached before the token goes, and released last, when the token
    // is already out of the monitor's list.
    token->listener = nullptr;
    TheWorld().objects.Release<HostStreamingToken>(token);
    auto& streaming = TheWorld().moving.streaming;
    if (listener != nullptr && streaming.releaseListener) streaming.releaseListener(listener);
}

void StepStreaming() {
    auto& streaming = TheWorld().moving.streaming;
    if (streaming.monitor == nullptr || !streaming.monitor->enabled) return;
    // A snapshot: a listener may destroy tokens while it is being told.
    const std::vector<HostStreamingToken*> tokens = streaming.monitor->tokens;
    for (HostStreamingToken* token : tokens) {
        // Skips a token that an earlier listener destroyed during this pass.
        if (TheWorld().objects.Get<HostStreamingToken>(token) == nullptr) continue;
        const bool in = IsStreamedIn(*token);
        if (token->listener != nullptr && token->reported != in) ReportToken(*token, in);
    }
}

}  // namespace gchost
