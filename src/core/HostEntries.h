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
//
// The host's calls take effect in the order it made them. A call held back waits with what
// it was made on and with and what it names by an id (its targets; the engine's clean-up
// and shut-down wait with everything the engine owns, that is with every object): until it
// is carried out, a later call of the host on, with or naming one of those is held back
// behind it when it returns nothing, and refused when it returns an answer, which could be
// neither kept nor given in order.

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "core/CoreState.h"
#include "core/Object.h"

namespace gamecore {

namespace detail {
extern uint32_t g_hostEntries;  // host calls into the module under way
/// Zero on every host call but those made while a held call of the host waits with targets
/// (kTargetsWaiting), and the one that carries out a held call (kCarryingOut): one load
/// tells an entry that it acts as made.
extern uint8_t g_orderMode;
inline constexpr uint8_t kTargetsWaiting = 1;
inline constexpr uint8_t kCarryingOut = 2;
}  // namespace detail

/// What a host call held back was made on and with, and what it names by an id: a later
/// call touching them keeps behind it. `all`: every object (the engine's clean-up and
/// shut-down). `taken`: targets the call takes out of where an id finds them (the driver a
/// removal by id takes), which a lookup by id made meanwhile passes over.
struct HeldTargets {
    bool all = false;
    std::vector<ObjectPtr> objects;  // held with the call, so that their handles answer until it is carried out
    std::vector<ObjectPtr> taken;
    /// Held: the event it ends (disposes), kept by the call; null for none. The event's flow's
    /// tear-down has the engine take the drivers it flagged out of the registry (which ones,
    /// only the engine knows), and until the call is carried out the event's disposal counts
    /// as under way (DisposalHeldBack).
    const Object* endsEvent = nullptr;
    /// Made: it looks drivers up in the registry by persona, so its answer could change when
    /// a held event's end is carried out; it keeps behind one (or is refused).
    bool readsRegistry = false;
};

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

/// Whether a host call into the module is under way: its return carries out what is held
/// back.
inline bool InHostEntry() { return detail::g_hostEntries > 0; }

/// Whether the host call under way was made inside another (from inside an engine call).
inline bool InNestedHostEntry() { return detail::g_hostEntries > 1; }

/// Carries out `call` when the outermost host call returns; what it holds (the object it
/// ends, the host's reference) goes then, unless something else holds it. `endsEvent`: the
/// event it disposes, which `call` holds (HeldTargets::endsEvent).
void HoldBackUntilOutermostReturn(std::function<void()> call, const Object* endsEvent = nullptr);

/// The same for a call of the host: until it is carried out, its targets wait with it.
void HoldBackInHostOrder(std::function<void()> call, HeldTargets targets);

/// Whether the host call being entered acts as made: no held call of the host waits with
/// targets, and it is not the carrying out of one.
inline bool OrderKept() { return detail::g_orderMode == 0; }

/// Carries out a held call of the host through its entry (`enter`, the surface entry called
/// with the arguments the host gave): the entry lets it act, as one made in the outermost
/// call's return, not inside another call.
template <typename F>
void CarryOutHeldEntry(F&& enter) {
    detail::g_orderMode |= detail::kCarryingOut;
    --detail::g_hostEntries;
    enter();
    ++detail::g_hostEntries;
}

/// In an entry that found !OrderKept(): whether it is the carrying out of a held call (and
/// then no longer marks the calls it makes).
inline bool TakeCarryingOut() {
    if ((detail::g_orderMode & detail::kCarryingOut) == 0) return false;
    detail::g_orderMode &= static_cast<uint8_t>(~detail::kCarryingOut);
    return true;
}

/// Whether a call made now on or with these objects touches the targets of a held call of
/// the host that has not been carried out yet.
bool TouchesWaitingTargets(const HeldTargets& targets);

/// Whether a held call of the host not carried out yet takes the object out of where an id
/// finds it: a lookup made meanwhile answers as in the host's order by passing over it.
bool TakenByHeldCall(const Object* object);

/// Whether a call held back and not carried out yet disposes the event: the host's Dispose()
/// or its last reference given back, or the module's own dispose, made inside an engine call.
bool DisposalHeldBack(const Object* event);

/// Carries out `call` now when no other host call is under way, else when the outermost
/// one returns.
template <typename F>
void AtOutermostReturn(F&& call, const Object* endsEvent = nullptr) {
    if (InNestedHostEntry()) HoldBackUntilOutermostReturn(std::forward<F>(call), endsEvent);
    else call();
}

}  // namespace gamecore
