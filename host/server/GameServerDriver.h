#pragma once
// The game-server stand-in in the frame loop: sends its due documents every frame, hands the
// notices to the module's entries as the engine would (objective announcements to the
// objective monitor, time-out notices to the running event), prints the packets the module
// handed over and the documents sent, and reports both in --json. Linked, it tells the peers the
// sessions this host's run plays, relays this host's records and verdicts to them, and hands
// the linked run's sessions (linked/LinkedSessions.h) what the peers tell of theirs, what this
// host and each peer say of the events they play, frame by frame (a lost peer's words said
// before its loss among them), and the verdicts as they come; it notes when the event this host
// plays has ended (its engine side let the module's event of that session go).

#include <memory>

#include "runtime/HostApp.h"

namespace gchost {

std::unique_ptr<FrameDriver> MakeGameServerDriver();

}  // namespace gchost
