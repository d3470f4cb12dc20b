#pragma once
// The engine loop of gamecore-host: creates GameCore.Engine through the exposed-type list
// with the engine-side event repository and manager, makes it ready, then once a frame
// advances the simulation clock by the step and calls Update with it. After the last frame
// it traces the running workflows when asked (--dump-workflows; under a heading that says
// how many frames ran, and "none" when no workflow runs any more), then cleans up and shuts
// the engine down. While the engine runs, a refresh of the engine's event repository enters
// the new definitions into the module's catalogue. The --json document's "gameplay" section
// tells what the engine side saw: the streaming monitor, each engine-side event, the
// catalogue and the objective monitor.

#include <memory>

#include "runtime/HostApp.h"

namespace gchost {

std::unique_ptr<FrameDriver> MakeEngineDriver(HostContext& context);

}  // namespace gchost
