#pragma once
// TutorialSource: where a tutorial prompt is started from.

#include <cstdint>

enum class TutorialSource : int32_t {
    kTutorialSource_ProfileFlow = 0,
    kTutorialSource_Freeroam = 1,
    kTutorialSource_Race = 2,
    kTutorialSource_PostRace = 3,
    kTutorialSource_Safehouse = 4,
    kTutorialSource_Pursuit = 5,
    kTutorialSource_PursuitCooldown = 6,
};

namespace gamecore::surface {
template <typename E>
struct EnumName;
template <>
struct EnumName<TutorialSource> {
    static constexpr const char kFullName[] = "TutorialSource";
};
}  // namespace gamecore::surface
