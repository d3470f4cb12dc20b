#include "core/Ledger.h"

#include "core/CoreState.h"

namespace gamecore {

void Ledger::Record(const LedgerKey& key, std::shared_ptr<Undo> undo) {
    if (undo == nullptr || Holds(key)) return;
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

std::shared_ptr<Ledger> Ledger::Building() { return HasModuleState() ? State().buildingLedger.lock() : nullptr; }

Ledger::BuildScope::BuildScope(const std::shared_ptr<Ledger>& ledger) {
    if (!HasModuleState()) return;
    previous_ = State().buildingLedger;
    State().buildingLedger = ledger;
}

Ledger::BuildScope::~BuildScope() {
    if (HasModuleState()) State().buildingLedger = previous_;
}

}  // namespace gamecore
