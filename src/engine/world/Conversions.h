#pragma once
// Stateless helpers of the math namespace. GameCore.Math.Math has no operation the module
// uses; GameCore.Math.Conversions turns millisecond counts into time spans.

#include "core/Object.h"
#include "core/TimeSpan.h"

namespace GameCore::Math {

class Math : public gamecore::Object {
public:
    GC_CLASS_NAME("GameCore.Math.Math")
};

class Conversions : public gamecore::Object {
public:
    GC_CLASS_NAME("GameCore.Math.Conversions")

    /// A time span of that many milliseconds: a positive count rounds to the nearest whole
    /// millisecond (a half goes up), a negative one is cut toward zero to whole
    /// milliseconds. Counts beyond the range saturate at its ends; NaN is the argument error.
    static gamecore::TimeSpan ToTimeSpan(double milliseconds);
};

}  // namespace GameCore::Math
