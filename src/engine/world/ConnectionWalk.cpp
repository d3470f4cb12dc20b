/*
 * Walks the connection graph with an explicit stack of frames instead of recursion, so a long
 * chain of instances does not deepen the call stack.
 */
#include "engine/world/ConnectionWalk.h"

#include <unordered_set>
#include <vector>

#include "core/EngineCounts.h"

namespace gamecore {

int WalkConnections(const std::shared_ptr<GameCore::InternalInstance>& start,
                    const std::function<bool(const std::shared_ptr<GameCore::InternalInstance>&)>& visit) {
    if (start == nullptr) return 0;
    constexpr const char* kWhat = "world instance connections";
    // Keyed by engine pointer, not by facade; start is seeded so a link back to it is neither
    // visited nor counted.
    std::unordered_set<void*> visited{start->Pointer()};
    // Each frame: an instance, the next connection index to take and its connection count.
    struct Frame {
        std::shared_ptr<GameCore::InternalInstance> instance;
        uint32_t index;
        uint32_t count;
    };
    auto frameFor = [&](std::shared_ptr<GameCore::InternalInstance> instance) {
        const uint32_t count = BoundedCount(instance->GetConnectionCount(), kWhat);
        return Frame{std::move(instance), 0, count};
    };
    std::vector<Frame> stack{frameFor(start)};
    int count = 0;
    // One walk takes at most kEngineCountCap connections in all, however the engine answers.
    uint32_t taken = 0;
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.index >= frame.count) {
            stack.pop_back();
            continue;
        }
        if (!WithinEngineCap(taken++, kWhat)) break;
        std::shared_ptr<GameCore::InternalInstance> next = frame.instance->GetConnectionAt(frame.index++);
        if (next == nullptr || !visited.insert(next->Pointer()).second) continue;
        ++count;
        // With start linked to A and B, and A to C, accepting A gives the order A, C, B. The push
        // may reallocate the stack and invalidate frame, so its index is advanced before this and
        // frame is not touched afterwards.
        if (visit(next)) stack.push_back(frameFor(std::move(next)));
    }
    return count;
}

}  // namespace gamecore
