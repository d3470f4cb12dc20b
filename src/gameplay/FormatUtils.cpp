/*
 * Turns a time in seconds into lap-time text. Split does all the rounding, in whole ticks, and
 * FormatTime only puts its three parts into the format kept by the gameplay state.
 */
#include "gameplay/FormatUtils.h"

#include <cmath>

#include "engine/events/Localizer.h"
#include "gameplay/GameplayState.h"

namespace GameCore {

const gamecore::NullableString& FormatUtils::get_LapTimeFormat() { return gamecore::Gameplay().lapTimeFormat; }

FormatUtils::Parts FormatUtils::Split(float seconds) {
    // 100-nanosecond ticks, truncated toward zero; kept clear of the 64-bit limits so that
    // the rounding below cannot overflow.
    constexpr double kLimit = 9.2e18;
    double exact = static_cast<double>(seconds) * 10'000'000.0;
    // fmin and fmax pass over a NaN operand, so without this line NaN would come out as the upper
    // limit.
    if (std::isnan(exact)) exact = 0.0;
    int64_t ticks = static_cast<int64_t>(std::fmax(-kLimit, std::fmin(kLimit, exact)));
    const int64_t rest = ticks % 10'000;
    ticks -= rest;
    // For 83.4567 s the rest is about 7,000 ticks, so it rounds up and gives 1, 23 and 457. A
    // negative time has a rest of zero or less and never gets here.
    if (rest >= 5'000) ticks += 10'000;
    return {static_cast<int32_t>((ticks / 600'000'000) % 60), static_cast<int32_t>((ticks / 10'000'000) % 60),
            static_cast<int32_t>((ticks / 10'000) % 1'000)};
}

std::string FormatUtils::FormatTime(float seconds) {
    const Parts parts = Split(seconds);
    return gamecore::FormatLocalized(get_LapTimeFormat(), parts.minutes, parts.seconds, parts.milliseconds);
}

}  // namespace GameCore
