#include "engine/world/ConnectionWalk.h"

#include <unordered_set>
#include <utility>
#include <vector>

namespace gamecore {

int WalkConnections(const std::shared_ptr<GameCore::InternalInstance>& start,
                    const std::function<bool(const std::shared_ptr<GameCore::InternalInstance>&)>& visit) {
    if (start == nullptr) return 0;
    std::unordered_set<void*> visited{start->Pointer()};
    // Each frame: an instance and the next connection index to take.
    std::vector<std::pair<std::shared_ptr<GameCore::InternalInstance>, uint32_t>> stack{{start, 0}};
    int count = 0;
    while (!stack.empty()) {
        auto& [instance, index] = stack.back();
        if (index >= instance->GetConnectionCount()) {
            stack.pop_back();
            continue;
        }
        std::shared_ptr<GameCore::InternalInstance> next = instance->GetConnectionAt(index++);
        if (next == nullptr || !visited.insert(next->Pointer()).second) continue;
        ++count;
        if (visit(next)) stack.emplace_back(std::move(next), 0);
    }
    return count;
}

}  // namespace gamecore
