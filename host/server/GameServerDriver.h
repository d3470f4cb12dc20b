#pragma once
// The game-server stand-in in the frame loop: sends its due documents every frame, hands the
// notices to the module's entries as the engine would (objective announcements to the
// objective monitor, time-out notices to the running event), prints the packets the module
// handed over and the documents sent, and reports both in --json.

#include <memory>

#include "runtime/HostApp.h"

namespace gchost {

std::unique_ptr<FrameDriver> MakeGameServerDriver();

}  // namespace gchost
