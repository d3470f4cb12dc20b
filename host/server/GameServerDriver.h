#pragma once
// The game-server stand-in in the frame loop: sends its due documents every frame, hands the
// notices to the module's entries as the engine would (objective announcements to the
// objective monitor, time-out notices to the running event), prints the packets the module
// handed over and the documents sent, and reports both in --json. Linked, it relays this host's
// records and verdicts to the peers, and hands the linked run's sessions (linked/LinkedSessions.h)
// what this host and each linked peer say of the events they play, frame by frame, and the
// verdicts as they come; it notes when the event this host plays has ended (its engine side let
// the module's event of that session go).

#include <memory>

#include "runtime/HostApp.h"

namespace gchost {

std::unique_ptr<FrameDriver> MakeGameServerDriver();

}  // namespace gchost
