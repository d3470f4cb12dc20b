#include "core/HostEntries.h"

#include <utility>
#include <vector>

#include "core/CoreState.h"
#include "core/Runtime.h"
#include "core/Trace.h"

namespace gamecore {

uint32_t detail::g_hostEntries = 0;
uint8_t detail::g_orderMode = 0;

namespace {
void NoteTargetsWaiting() {
    const CoreState& state = State();
    const bool waiting = state.waitingForAll > 0 || !state.waitingTargets.empty() || !state.waitingEventEnds.empty();
    detail::g_orderMode = static_cast<uint8_t>((detail::g_orderMode & ~detail::kTargetsWaiting) | (waiting ? detail::kTargetsWaiting : 0));
}

/// One held call fewer waits with the object.
void Forget(std::unordered_map<const Object*, uint32_t>& waiting, const Object* object) {
    auto found = waiting.find(object);
    if (found != waiting.end() && --found->second == 0) waiting.erase(found);
}

/// The targets of a held call no longer wait: it is being carried out.
void ReleaseTargets(const CoreState::HeldCall& held) {
    CoreState& state = State();
    if (held.all && state.waitingForAll > 0) --state.waitingForAll;
    if (held.endsEvent != nullptr) Forget(state.waitingEventEnds, held.endsEvent);
    for (const ObjectPtr& object : held.targets) Forget(state.waitingTargets, object.get());
    for (const ObjectPtr& object : held.taken) Forget(state.waitingTaken, object.get());
    NoteTargetsWaiting();
}
}  // namespace

void HoldBackUntilOutermostReturn(std::function<void()> call, const Object* endsEvent) {
    CoreState& state = State();
    state.heldBack.push_back({std::move(call), false, {}, {}, endsEvent});
    if (endsEvent == nullptr) return;
    ++state.waitingEventEnds[endsEvent];
    NoteTargetsWaiting();
}

void HoldBackInHostOrder(std::function<void()> call, HeldTargets targets) {
    CoreState& state = State();
    if (targets.all) ++state.waitingForAll;
    if (targets.endsEvent != nullptr) ++state.waitingEventEnds[targets.endsEvent];
    for (const ObjectPtr& object : targets.taken) {
        ++state.waitingTaken[object.get()];
        targets.objects.push_back(object);
    }
    for (const ObjectPtr& object : targets.objects) ++state.waitingTargets[object.get()];
    state.heldBack.push_back({std::move(call), targets.all, std::move(targets.objects), std::move(targets.taken), targets.endsEvent});
    NoteTargetsWaiting();
}

bool TouchesWaitingTargets(const HeldTargets& targets) {
    const CoreState& state = State();
    if (state.waitingForAll > 0 || (targets.all && !state.waitingTargets.empty())) return true;
    if (targets.readsRegistry && !state.waitingEventEnds.empty()) return true;
    for (const std::vector<ObjectPtr>* list : {&targets.objects, &targets.taken})
        for (const ObjectPtr& object : *list)
            if (state.waitingTargets.count(object.get()) != 0) return true;
    return false;
}

bool DisposalHeldBack(const Object* event) {
    return HasModuleState() && State().waitingEventEnds.count(event) != 0;
}

bool TakenByHeldCall(const Object* object) {
    if (OrderKept() || !HasModuleState()) return false;
    const auto& taken = State().waitingTaken;
    return !taken.empty() && taken.count(object) != 0;
}

void HostEntryScope::SettleHeldBack() noexcept {
    // A held call of the host is carried out through its entry, as an outermost call: the
    // return of that entry is not another settling.
    static bool settling = false;
    if (detail::g_hostEntries > 1 || !HasModuleState() || settling) return;
    settling = true;
    // Each batch is taken whole: what a settled call holds back joins the next one.
    while (HasModuleState() && !State().heldBack.empty()) {
        std::vector<CoreState::HeldCall> batch = std::move(State().heldBack);
        State().heldBack.clear();
        for (CoreState::HeldCall& held : batch) {
            EnterProtectedRegion();
            try {
                // While it is carried out, the calls the host makes inside it wait only for
                // the held calls after it.
                if (HasModuleState()) ReleaseTargets(held);
                held.call();
            } catch (const std::exception& error) {
                Trace("CS: A call held back for the host's outermost call failed: {0}", DescribeError(error));
            } catch (...) {
                Trace("CS: A call held back for the host's outermost call failed: an unknown error");
            }
            held = {};  // what it held goes here, in the host's order, unless something else holds it
        }
    }
    settling = false;
}

}  // namespace gamecore
