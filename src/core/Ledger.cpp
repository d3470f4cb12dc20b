#include "core/Ledger.h"

#include "core/CoreState.h"
#include "core/HostEntries.h"
#include "core/Runtime.h"
#include "core/Trace.h"

namespace gamecore {

void Ledger::Record(const LedgerKey& key, std::shared_ptr<Undo> undo) {
    if (undo == nullptr || Holds(key)) return;
    if (GaveBack) {
        undo->GiveBack();
        return;
    }
    if (Entries.capacity() == 0) Entries.reserve(8);
    Entries.push_back(Entry{key, std::move(undo)});
}

bool Ledger::Settle(const LedgerKey& key) {
    for (size_t i = Entries.size(); i-- > 0;) {
        if (!(Entries[i].key == key)) continue;
        Entries.erase(Entries.begin() + static_cast<std::ptrdiff_t>(i));
        return true;
    }
    return false;
}

bool Ledger::Holds(const LedgerKey& key) const {
    for (const Entry& entry : Entries)
        if (entry.key == key) return true;
    return false;
}

std::shared_ptr<Ledger> Ledger::Building() {
    if (!HasModuleState()) return nullptr;
    // Only in the host call that opened the scope: one the host makes from inside an engine
    // call of the build (a frame, a game flow readied, a runner started) counts one more.
    const CoreState& state = State();
    return state.buildingEntries == detail::g_hostEntries ? state.buildingLedger.lock() : nullptr;
}

Ledger::BuildScope::BuildScope(const std::shared_ptr<Ledger>& ledger) {
    if (!HasModuleState()) return;
    CoreState& state = State();
    previous_ = state.buildingLedger;
    previousEntries_ = state.buildingEntries;
    state.buildingLedger = ledger;
    state.buildingEntries = detail::g_hostEntries;
}

Ledger::BuildScope::~BuildScope() {
    if (!HasModuleState()) return;
    CoreState& state = State();
    state.buildingLedger = previous_;
    state.buildingEntries = previousEntries_;
}

void GiveBackLater(std::shared_ptr<Undo> undo, KeptAlive kept, std::string what) {
    if (undo == nullptr || !HasModuleState()) return;
    std::vector<WaitingGiveBack>& waiting = State().waitingGiveBacks;
    for (const WaitingGiveBack& item : waiting)
        if (item.undo == undo) return;
    waiting.push_back(WaitingGiveBack{std::move(undo), std::move(kept), std::move(what)});
}

void RetryGiveBacks() noexcept {
    if (!HasModuleState()) return;
    EnterProtectedRegion();
    // The round walks what it took out: a give-back reaches the engine, where the host may run
    // a frame (which tries what fails meanwhile) or end another event (which adds its own).
    std::vector<WaitingGiveBack> round = std::move(State().waitingGiveBacks);
    State().waitingGiveBacks.clear();
    std::vector<WaitingGiveBack> again;
    for (WaitingGiveBack& item : round) {
        try {
            item.undo->GiveBack();
        } catch (...) {
            again.push_back(std::move(item));
            continue;
        }
        try {
            Trace("CS: {0} was given back when tried again", item.what);
        } catch (...) {  // the line is lost; the give-back is made
        }
    }
    if (again.empty() || !HasModuleState()) return;
    // Those that failed again keep their turn before those that failed meanwhile; one that
    // handed itself back meanwhile keeps this turn only.
    std::vector<WaitingGiveBack>& waiting = State().waitingGiveBacks;
    for (const WaitingGiveBack& item : again)
        std::erase_if(waiting, [&item](const WaitingGiveBack& other) { return other.undo == item.undo; });
    waiting.insert(waiting.begin(), std::make_move_iterator(again.begin()), std::make_move_iterator(again.end()));
}

}  // namespace gamecore
