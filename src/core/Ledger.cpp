#include "core/Ledger.h"

#include "core/CoreState.h"
#include "core/HostEntries.h"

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

}  // namespace gamecore
