#pragma once
// The frame driver of the moving world: connects the streaming listeners to the module's
// entries at the start, steps the world once a frame with the frame's step, and reports
// what moved.

#include <memory>

#include "runtime/HostApp.h"

namespace gchost {

std::unique_ptr<FrameDriver> MakeMovingWorldDriver();

}  // namespace gchost
