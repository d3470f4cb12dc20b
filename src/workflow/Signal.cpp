/*
 * Implements counting barriers shared through a table keyed by the hash of a name. A signal must
 * be declared before the elements that name it are built, since their constructors look it up.
 * Building a WaitAll adds a waiter, running a SetSignal adds an arrival, and the arrival that
 * makes the two numbers equal raises the release, which closes the waiters' open bookmarks.
 */
#include "workflow/Signal.h"

#include "core/Hash.h"
#include "core/Errors.h"
#include "workflow/ActivityExecutionContext.h"
#include "workflow/WorkflowState.h"

namespace GameCore::Workflow {

namespace {
uint32_t SignalId(const gamecore::NullableString& name) {
    return GameCore::Hash::Hash32(name);
}

std::shared_ptr<Signal> Require(const gamecore::NullableString& name) {
    std::shared_ptr<Signal> signal = Signal::Find(name);
    if (!signal) gamecore::Throw<gamecore::InvalidOperationError>("the signal {0} is not declared", name);
    return signal;
}
}  // namespace

std::shared_ptr<Signal> Signal::Declare(const gamecore::NullableString& name) {
    uint32_t id = SignalId(name);
    auto& table = gamecore::Workflow().signals;
    if (table.count(id) != 0)
        gamecore::Throw<gamecore::ArgumentError>("An item with the same key has already been added. Key: {0}", id);
    auto signal = std::make_shared<Signal>(id);
    table.emplace(id, signal);
    return signal;
}

void Signal::Undeclare(const std::shared_ptr<Signal>& signal) {
    Signal& undeclared = gamecore::Deref(signal, "Signal.Undeclare");
    // With the handlers gone, a waiter destroyed later removes nothing, so Waiters is not taken
    // below 0.
    undeclared.Released.Clear();
    undeclared.Waiters = 0;
    gamecore::Workflow().signals.erase(undeclared.Id);
}

std::shared_ptr<Signal> Signal::Find(const gamecore::NullableString& name) {
    auto& table = gamecore::Workflow().signals;
    auto it = table.find(SignalId(name));
    return it == table.end() ? nullptr : it->second;
}

void Signal::Set() {
    ++Count;
    // With three waiters, the first two arrivals return here and the third goes on to the release.
    if (Count != Waiters) return;
    // Keeps the signal alive while handlers run. startAgain is declared after it and so destroyed
    // first, writing Count while the signal still exists.
    auto self = SharedAs<Signal>();
    // The count starts again once every waiter has been released, whatever one of them let
    // out (which then goes on to whoever set the signal).
    struct StartAgain {
        int32_t& count;
        ~StartAgain() { count = 0; }
    } startAgain{Count};
    Released.Raise(self);
}

namespace Activities {

WaitAll::WaitAll(const gamecore::NullableString& name) : Signal_(Require(name)) {
    Signal_->add_Released<&WaitAll::OnReleased>(this);
}

WaitAll::~WaitAll() { Signal_->remove_Released<&WaitAll::OnReleased>(this); }

void WaitAll::Execute(const ContextPtr& context) {
    // A release may come before this run; then no bookmark is made and nothing is waited for.
    if (!IsReleased) Bookmark_ = context->CreateBookmark(std::nullopt, BookmarkCallback(), BookmarkOptions::MultiResume);
}

void WaitAll::OnReleased(const std::shared_ptr<Signal>&) {
    IsReleased = true;
    if (Bookmark_) Bookmark_->Close();
}

void WaitAll::Close() {
    // Makes the next run wait for a new release.
    IsReleased = false;
    WorkflowElement::Close();
}

void WaitAll::Abandon() { Bookmark_ = nullptr; }

SetSignal::SetSignal(const gamecore::NullableString& name) : Signal_(Require(name)) {}
void SetSignal::Execute(const ContextPtr&) { Signal_->Set(); }

UnSetSignal::UnSetSignal(const gamecore::NullableString& name) : Signal_(Require(name)) {}
void UnSetSignal::Execute(const ContextPtr&) { Signal_->UnSet(); }

}  // namespace Activities
}  // namespace GameCore::Workflow
