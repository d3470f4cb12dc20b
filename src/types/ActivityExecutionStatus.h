#pragma once
// GameCore.Workflow.ActivityExecutionStatus: the status of an activity's execution context. Bookmarked is declared and never assigned.

#include <cstdint>

#include "core/EnumName.h"

namespace GameCore::Workflow {

enum class ActivityExecutionStatus : int32_t {
    Initialized = 0,
    Executing = 1,
    Canceled = 2,
    Faulting = 3,
    Faulted = 4,
    Bookmarked = 5,
    Closed = 6,
};

}  // namespace GameCore::Workflow

GC_ENUM_NAMES(GameCore::Workflow::ActivityExecutionStatus, "GameCore.Workflow.ActivityExecutionStatus",
              Initialized, Executing, Canceled, Faulting, Faulted, Bookmarked, Closed)
