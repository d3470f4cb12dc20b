#pragma once
// The game-server stand-in in the frame loop: sends its due documents every frame, prints
// the packets the module handed over and the documents sent, and reports both in --json.

#include <memory>

#include "runtime/HostApp.h"

namespace gchost {

std::unique_ptr<FrameDriver> MakeGameServerDriver();

}  // namespace gchost
