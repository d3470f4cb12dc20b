/*
 * Holds an entrant at a shared signal until every waiter on it has arrived. The constructor
 * subscribes, Tick reports this entrant's arrival at most once, and the release calls back
 * OnSignalReleased, which closes the step. Release, Close, Abandon and the destructor all leave
 * through LeaveSignal, where Waiting turns a second departure into a no-op.
 */
#include "activities/components/EntrantLoaded.h"

#include "core/Errors.h"
#include "core/Format.h"
#include "core/Trace.h"
#include "engine/events/LoadingMonitor.h"
#include "gameplay/EntrantInfo.h"
#include "gameplay/Opponent.h"
#include "workflow/Signal.h"

namespace GameCore::Activities::Entrant::Components {

EntrantLoaded::EntrantLoaded(const std::shared_ptr<GameCore::Event>& event, const std::shared_ptr<GameCore::EntrantInfo>& entrant,
                             const gamecore::NullableString& signalName)
    : SimulationTick(event, entrant, kPeriod), Signal_(Workflow::Signal::Find(signalName)) {
    // Thrown before the subscription; a constructor that throws runs no destructor, so nothing has
    // to be undone.
    if (Signal_ == nullptr) gamecore::Throw<gamecore::InvalidOperationError>("the signal {0} is not declared", signalName);
    Signal_->add_Released<&EntrantLoaded::OnSignalReleased>(this);  // by address: left before this goes
    Waiting = true;
}

EntrantLoaded::~EntrantLoaded() { LeaveSignal(false); }

void EntrantLoaded::OnExecute(const Workflow::ContextPtr&) {}

void EntrantLoaded::Tick(float) {
    auto self = SharedAs<EntrantLoaded>();  // a release inside Set closes this
    Opponent& driver = *RequireEntrant()->get_Opponent();
    if (driver.IsLoaded() && !HasSet) {
        gamecore::Trace("Entrant {0} is loaded.", driver.get_OpponentName());
        Signal_->Set();
        HasSet = true;
    }
    if (driver.IsStatus(OpponentStatus::kOpponent_Disconnected) && !HasSet) {
        gamecore::Trace("Entrant {0} is disconnected.", driver.get_OpponentName());
        Signal_->Set();
        HasSet = true;
    }
}

void EntrantLoaded::OnSignalReleased(const std::shared_ptr<Workflow::Signal>&) {
    auto self = SharedAs<EntrantLoaded>();
    // Leaving first clears Waiting, so the rebalancing leave inside Close returns at once and
    // takes back no arrival.
    LeaveSignal(false);
    LoadingMonitor::ResetBlock();
    Close();
}

void EntrantLoaded::LeaveSignal(bool rebalance) {
    if (!Waiting) return;
    Waiting = false;
    // Outside a release the arrivals stay below the waiters: a set that reaches them
    // releases and starts the count again.
    const bool releasing = Signal_->get_Count() >= Signal_->get_Waiters();
    // The count is compared before this removal lowers the waiters: 2 arrivals of 3 waiters would
    // otherwise read as 2 of 2, a release.
    Signal_->remove_Released<&EntrantLoaded::OnSignalReleased>(this);
    if (!rebalance || releasing) return;
    if (HasSet) Signal_->UnSet();
    // With 3 waiters and 2 arrivals, one that never set leaves 2 of 2; the count then goes 2, 1,
    // 2. Without the first test, 0 of 0 would match too.
    if (Signal_->get_Waiters() > 0 && Signal_->get_Count() == Signal_->get_Waiters()) {
        Signal_->UnSet();  // the last arrival again, so that the signal releases as on any arrival
        Signal_->Set();
    }
}

void EntrantLoaded::Close() {
    auto self = SharedAs<EntrantLoaded>();
    LeaveSignal(true);
    SimulationTick::Close();
}

void EntrantLoaded::Abandon() {
    LeaveSignal(false);
    SimulationTick::Abandon();
}

std::string EntrantLoaded::ToString() const {
    std::shared_ptr<EntrantInfo> entrant = get_Entrant();
    return gamecore::Format("EntrantLoaded: {0}", entrant ? entrant->ToString() : std::string());
}

}  // namespace GameCore::Activities::Entrant::Components
