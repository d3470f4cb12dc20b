#include "core/HostEntries.h"

#include <utility>
#include <vector>

#include "core/CoreState.h"
#include "core/Runtime.h"
#include "core/Trace.h"

namespace gamecore {

uint32_t detail::g_hostEntries = 0;

void HoldBackUntilOutermostReturn(ObjectPtr object, void (*settle)(const ObjectPtr&)) {
    State().heldBack.push_back({std::move(object), settle});
}

void HostEntryScope::SettleHeldBack() noexcept {
    if (detail::g_hostEntries > 1 || !HasModuleState()) return;
    // Each batch is taken whole: what a settled call holds back joins the next one.
    while (HasModuleState() && !State().heldBack.empty()) {
        std::vector<CoreState::HeldBackCall> batch = std::move(State().heldBack);
        State().heldBack.clear();
        for (CoreState::HeldBackCall& call : batch) {
            EnterProtectedRegion();
            try {
                if (call.settle != nullptr) call.settle(call.object);
            } catch (const std::exception& error) {
                Trace("CS: A call held back for the host's outermost call failed: {0}", DescribeError(error));
            } catch (...) {
                Trace("CS: A call held back for the host's outermost call failed: an unknown error");
            }
            call.object = nullptr;  // goes here, in the host's order, unless something else holds it
        }
    }
}

}  // namespace gamecore
