// Ambient traffic, barriers and props.

#include <string>

#include "engine/EngineFunctions.h"
#include "world/World.h"

namespace gchost {
namespace engine {

// Records traffic and prop requests in the shared moving world: the setters keep the latest state
// beside a history of calls, while flushes, prop resets and the disabling of all barriers are
// counted.
void GameCore__Traffic__381(void*) {}
void GameCore__Traffic__SetTrafficDensity__382(int32_t density) {
    TrafficState& traffic = TheWorld().moving.traffic;
    traffic.density = density;
    traffic.densities.push_back(density);
}
void GameCore__Traffic__FlushAllTraffic__383() { ++TheWorld().moving.traffic.flushes; }

void GameCore__World__414(void*) {}
void GameCore__World__DisableBarriers__415() {
    PropsState& props = TheWorld().moving.props;
    props.barriers.clear();
    ++props.disableAll;
}
void GameCore__World__EnableBarrier__416(const char* name, uint8_t flag) {
    if (name == nullptr) return;
    PropsState& props = TheWorld().moving.props;
    // A repeated name overwrites its entry, so a barrier enabled with flag 0 stays listed as
    // false, whereas DisableBarrier removes the entry altogether.
    props.barriers[name] = flag != 0;
    props.calls.push_back({name, true, flag != 0});
}
void GameCore__World__DisableBarrier__417(const char* name) {
    if (name == nullptr) return;
    PropsState& props = TheWorld().moving.props;
    props.barriers.erase(name);
    props.calls.push_back({name, false, false});
}
void GameCore__World__ResetProps__418() { ++TheWorld().moving.props.propResets; }

}  // namespace engine
}  // namespace gchost
