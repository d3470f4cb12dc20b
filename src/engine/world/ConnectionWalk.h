#pragma once
// The walk over a world instance's connections: depth first, connections in index order,
// each instance at most once. The engine's connections may form cycles; the visited set
// ends them.

#include <functional>
#include <memory>

#include "engine/world/InternalInstance.h"

namespace gamecore {

/// Calls `visit` for each instance reachable from `start` (not for `start` itself), before
/// the connections of the next index; the walk descends into an instance only when
/// `visit` returns true. Returns the number of instances visited.
int WalkConnections(const std::shared_ptr<GameCore::InternalInstance>& start,
                    const std::function<bool(const std::shared_ptr<GameCore::InternalInstance>&)>& visit);

}  // namespace gamecore
