#pragma once
// The host's calls into the module (the surface entries), and the calls that must wait for
// the outermost of them to return.
//
// The host may call into the module from inside any engine call the module makes, that is
// while another of its calls into the module is still under way. The module is then in the
// middle of its own work: a fault climbing the workflow tree, a graph's release, a flow's
// tear-down, a loop over the route or the drivers, with their contexts and records on the
// stack. A call that would end, free or reshape what that work still uses (an event's
// Dispose, the host's last reference to an object, the engine's clean-up and shut-down, a
// runner's stop, a trigger's or a point of interest's disposal, a driver's removal; the
// surface rows say which) is therefore held back when it is made inside another call, and
// carried out when the outermost call returns, in the order the host made them; what those
// carry out may hold back more, which is carried out in the same return. A call made when
// no other is under way takes effect at once. The module's own roads to those ends (the
// game flow disposing its event) take the same turn.

#include <cstdint>
#include <functional>
#include <utility>

#include "core/CoreState.h"
#include "core/Object.h"

namespace gamecore {

namespace detail {
extern uint32_t g_hostEntries;  // host calls into the module under way
}  // namespace detail

/// Counts one host call into the module for its duration; the outermost one, on its way
/// out, carries out what the calls made inside it held back.
class HostEntryScope {
public:
    HostEntryScope() { ++detail::g_hostEntries; }
    ~HostEntryScope() {
        if (detail::g_hostEntries == 1 && HasModuleState() && !State().heldBack.empty()) [[unlikely]]
            SettleHeldBack();
        --detail::g_hostEntries;
    }
    HostEntryScope(const HostEntryScope&) = delete;
    HostEntryScope& operator=(const HostEntryScope&) = delete;

    /// In the outermost call: carries out what was held back, until nothing is left (each
    /// failure traced, the others still carried out). Elsewhere: nothing.
    static void SettleHeldBack() noexcept;
};

/// Whether the host call under way was made inside another (from inside an engine call).
inline bool InNestedHostEntry() { return detail::g_hostEntries > 1; }

/// Carries out `call` when the outermost host call returns; what it holds (the object it
/// ends, the host's reference) goes then, unless something else holds it.
void HoldBackUntilOutermostReturn(std::function<void()> call);

/// Carries out `call` now when no other host call is under way, else when the outermost
/// one returns.
template <typename F>
void AtOutermostReturn(F&& call) {
    if (InNestedHostEntry()) HoldBackUntilOutermostReturn(std::forward<F>(call));
    else call();
}

}  // namespace gamecore
