#pragma once
// GameCore.TimeSpan: writes a duration into an engine time span.

#include <cstdint>
#include <memory>

#include "core/TimeSpan.h"
#include "net/TimeSpan.h"

namespace GameCore {

class TimeSpan {
public:
    /// Writes, in this order, Hours (whole hours modulo 24, so whole days drop out),
    /// Minutes, Seconds, Milliseconds (each modulo its unit) and TotalSeconds (the whole
    /// span, days included). Division and remainder truncate toward zero, so a negative
    /// span gives components that are zero or negative. A null target gets no call.
    static void CopyTo(gamecore::TimeSpan span, const std::shared_ptr<Interop::TimeSpan>& target) {
        if (!target) return;
        const int64_t ticks = span.Ticks();
        target->set_Hours(static_cast<int32_t>((ticks / gamecore::TimeSpan::kTicksPerHour) % 24));
        target->set_Minutes(static_cast<int32_t>((ticks / gamecore::TimeSpan::kTicksPerMinute) % 60));
        target->set_Seconds(static_cast<int32_t>((ticks / gamecore::TimeSpan::kTicksPerSecond) % 60));
        target->set_Milliseconds(static_cast<int32_t>((ticks / gamecore::TimeSpan::kTicksPerMillisecond) % 1000));
        target->set_TotalSeconds(static_cast<double>(ticks) / 10'000'000.0);
    }
};

}  // namespace GameCore
