#pragma once
// GameCore.FormatUtils: the lap-time text. The format is the localised text of
// "ID_COMMON_LAP_TIME_FORMAT", read once at static initialisation, with {0} minutes,
// {1} seconds and {2} milliseconds.

#include <cstdint>
#include <string>

#include "core/Text.h"

namespace GameCore {

class FormatUtils {
public:
    GC_INTERFACE_NAME("GameCore.FormatUtils")

    /// The lap-time format (null when the localizer had none).
    static const gamecore::NullableString& get_LapTimeFormat();

    /// The time rounded to whole milliseconds (halves upward; a negative time truncated
    /// toward zero), whole hours dropped, in the lap-time format. A time beyond the range
    /// of a time span counts as its limit, and one that is not a number as zero.
    static std::string FormatTime(float seconds);
    /// The three components FormatTime writes: minutes, seconds, milliseconds.
    struct Parts {
        int32_t minutes, seconds, milliseconds;
        bool operator==(const Parts&) const = default;
    };
    static Parts Split(float seconds);
};

}  // namespace GameCore
