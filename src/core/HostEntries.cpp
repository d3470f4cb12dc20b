#include "core/HostEntries.h"

#include <utility>
#include <vector>

#include "core/CoreState.h"
#include "core/Runtime.h"
#include "core/Trace.h"

namespace gamecore {

uint32_t detail::g_hostEntries = 0;

void HoldBackUntilOutermostReturn(std::function<void()> call) { State().heldBack.push_back(std::move(call)); }

void HostEntryScope::SettleHeldBack() noexcept {
    if (detail::g_hostEntries > 1 || !HasModuleState()) return;
    // Each batch is taken whole: what a settled call holds back joins the next one.
    while (HasModuleState() && !State().heldBack.empty()) {
        std::vector<std::function<void()>> batch = std::move(State().heldBack);
        State().heldBack.clear();
        for (std::function<void()>& call : batch) {
            EnterProtectedRegion();
            try {
                call();
            } catch (const std::exception& error) {
                Trace("CS: A call held back for the host's outermost call failed: {0}", DescribeError(error));
            } catch (...) {
                Trace("CS: A call held back for the host's outermost call failed: an unknown error");
            }
            call = nullptr;  // what it held goes here, in the host's order, unless something else holds it
        }
    }
}

}  // namespace gamecore
