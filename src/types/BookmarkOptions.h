#pragma once
// BookmarkOptions: whether a workflow bookmark may be resumed more than once; kept with the bookmark, never read.

#include <cstdint>

#include "core/EnumName.h"

namespace GameCore::Workflow {

enum class BookmarkOptions : int32_t {
    MultiResume = 0,
    SingleResume = 1,
};

}  // namespace GameCore::Workflow

GC_ENUM_NAMES(GameCore::Workflow::BookmarkOptions, "BookmarkOptions", MultiResume, SingleResume)
