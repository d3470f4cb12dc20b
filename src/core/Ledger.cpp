#include "core/Ledger.h"

#include <algorithm>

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

CallsMade::Scope* CallsMade::Current() {
    if (!HasModuleState()) return nullptr;
    // Only in the host call that began the run: one the host makes from inside one of its
    // engine calls (a frame, another event's end) makes its own calls.
    const CoreState& state = State();
    return state.givingBackEntries == detail::g_hostEntries ? state.givingBack : nullptr;
}

CallsMade::Scope::Scope(CallsMade& made) : Of(made), Previous(nullptr), PreviousEntries(0) {
    if (!HasModuleState()) return;
    CoreState& state = State();
    Previous = state.givingBack;
    PreviousEntries = state.givingBackEntries;
    state.givingBack = this;
    state.givingBackEntries = detail::g_hostEntries;
}

CallsMade::Scope::~Scope() {
    // A run left by an error of its own (a read its calls need) keeps what went through.
    try {
        Of.Made.insert(Of.Made.end(), InRun, InRun + InRunCount);
    } catch (...) {  // no memory: those calls would be made again
    }
    if (!HasModuleState()) return;
    CoreState& state = State();
    if (state.givingBack != this) return;  // the module state was made anew meanwhile
    state.givingBack = Previous;
    state.givingBackEntries = PreviousEntries;
}

bool CallsMade::Scope::Made(const Call& call) const {
    for (size_t i = 0; i < InRunCount; ++i)
        if (InRun[i] == call) return true;
    for (const Call& made : Of.Made)
        if (made == call) return true;
    return false;
}

void CallsMade::Scope::NoteMade(const Call& call) {
    if (InRunCount < kInRun) InRun[InRunCount++] = call;
    else Of.Made.push_back(call);  // a long give-back keeps the rest at once
}

void CallsMade::Scope::NoteFailed() noexcept {
    if (Failures++ == 0) FirstError = std::current_exception();
}

void CallsMade::Scope::Finish() {
    if (Failures == 0) {
        InRunCount = 0;
        Of.Made.clear();
        Of.Done = true;
        return;
    }
    std::rethrow_exception(FirstError);  // what went through is kept as the run ends
}

namespace {
/// What a give-back that waits gives back, when it can tell (it reads no engine).
std::optional<EngineThing> ThingOf(const Undo& undo) noexcept {
    try {
        return undo.Gives();
    } catch (...) {
        return std::nullopt;
    }
}
}  // namespace

bool GiveBacksWait() noexcept { return HasModuleState() && !State().waitingGiveBacks.empty(); }

void GiveBackLater(std::shared_ptr<Undo> undo, KeptAlive kept, std::string what) {
    if (undo == nullptr || !HasModuleState()) return;
    std::vector<WaitingGiveBack>& waiting = State().waitingGiveBacks;
    for (const WaitingGiveBack& item : waiting)
        if (item.undo == undo) return;
    const std::optional<EngineThing> thing = ThingOf(*undo);
    waiting.push_back(WaitingGiveBack{std::move(undo), std::move(kept), std::move(what), thing});
}

void MakeWaitingFirst(const EngineThing& taken, const char* why) noexcept {
    if (!GiveBacksWait()) return;
    EnterProtectedRegion();
    // Taken out before any is made: each reaches the engine, where the host may run a frame
    // (which tries what waits) or end another event (which adds its own).
    std::vector<WaitingGiveBack> first;
    std::vector<WaitingGiveBack>& waiting = State().waitingGiveBacks;
    for (auto item = waiting.begin(); item != waiting.end();) {
        if (item->thing && item->thing->TakenBy(taken)) {
            first.push_back(std::move(*item));
            item = waiting.erase(item);
        } else {
            ++item;
        }
    }
    for (WaitingGiveBack& item : first) {
        bool made = true;
        try {
            item.undo->GiveBack();
        } catch (...) {
            made = false;
        }
        try {
            if (made) Trace("CS: {0} was given back first: {1}", item.what, why);
            else Trace("CS: {0} failed again and is let go of: {1}", item.what, why);
        } catch (...) {  // the line is lost
        }
    }
}

void MakeWaitingFirst(const Undo& taking) noexcept {
    if (!GiveBacksWait()) return;
    if (const std::optional<EngineThing> thing = ThingOf(taking)) MakeWaitingFirst(*thing, "what it gives back is taken again");
}

void RetryGiveBacks() noexcept {
    if (!HasModuleState()) return;
    EnterProtectedRegion();
    // The round is those waiting as it begins, each taken out only while it is made: a
    // give-back reaches the engine, where the host may run a frame, in which a take of a thing
    // that one of the round still waits to give back makes it first (MakeWaitingFirst, which
    // sees only what waits), another round tries what waits, or another event's end adds its own.
    std::vector<std::weak_ptr<Undo>> round;  // weak: one let go of meanwhile is not mistaken for a new one
    try {
        round.reserve(State().waitingGiveBacks.size());
    } catch (...) {  // no memory: the next frame's end tries again
        return;
    }
    for (const WaitingGiveBack& item : State().waitingGiveBacks) round.push_back(item.undo);
    size_t failedAgain = 0;  // those of the round that failed again, first in the list
    for (const std::weak_ptr<Undo>& member : round) {
        const std::shared_ptr<Undo> undo = member.lock();
        if (undo == nullptr || !HasModuleState()) continue;
        std::vector<WaitingGiveBack>& waiting = State().waitingGiveBacks;
        const auto found = std::find_if(waiting.begin(), waiting.end(), [&undo](const WaitingGiveBack& item) { return item.undo == undo; });
        if (found == waiting.end()) continue;  // made first, or tried, meanwhile
        WaitingGiveBack item = std::move(*found);
        waiting.erase(found);
        try {
            item.undo->GiveBack();
        } catch (...) {
            if (!HasModuleState()) return;
            // It keeps its turn before those that failed meanwhile (a copy of it handed back
            // meanwhile goes), and waits where a take of its thing later in the round finds it.
            std::vector<WaitingGiveBack>& still = State().waitingGiveBacks;
            std::erase_if(still, [&item](const WaitingGiveBack& other) { return other.undo == item.undo; });
            still.insert(still.begin() + static_cast<std::ptrdiff_t>(std::min(failedAgain, still.size())), std::move(item));
            ++failedAgain;
            continue;
        }
        try {
            Trace("CS: {0} was given back when tried again", item.what);
        } catch (...) {  // the line is lost; the give-back is made
        }
    }
}

}  // namespace gamecore
