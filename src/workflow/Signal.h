#pragma once
// Signals: named counting barriers. Every waiter subscribes as one waiter; when the
// arrivals reach the number of waiters, all waiters are released at once and counting
// starts again. WaitAll waits for a release, SetSignal counts one arrival, UnSetSignal takes
// one back.

#include <cstdint>
#include <memory>
#include <string>

#include "core/Text.h"
#include "core/Delegate.h"
#include "workflow/WorkflowElement.h"

namespace GameCore::Workflow {

class Signal : public gamecore::Object {
public:
    GC_CLASS_NAME("GameCore.Workflow.Signal")

    explicit Signal(uint32_t id) : Id(id) {}

    /// Declares a signal under the hash of its name; a hash already declared is the
    /// argument error and leaves the table unchanged.
    static std::shared_ptr<Signal> Declare(const gamecore::NullableString& name);
    /// Drops every subscriber, and with them the waiter count, and removes the signal's id
    /// from the table. The elements built on it keep it; a waiter among them that goes later
    /// has no subscription left to take off.
    static void Undeclare(const std::shared_ptr<Signal>& signal);
    /// The declared signal of that name, or null.
    static std::shared_ptr<Signal> Find(const gamecore::NullableString& name);

    /// Subscribes a waiter (held by address: it must remove itself before it goes). A
    /// waiter removed during a release is not called by it.
    template <auto Method, typename C>
    void add_Released(C* subscriber) {
        Released.AddUnowned<Method>(subscriber);
        ++Waiters;
    }
    /// Takes a waiter off; one that is not subscribed (any more) changes nothing.
    template <auto Method, typename C>
    void remove_Released(const C* subscriber) {
        if (Released.template Remove<Method>(subscriber)) --Waiters;
    }

    /// One arrival; the one that brings the arrivals to the number of waiters releases every
    /// waiter, in the order they subscribed, and the count starts again from 0. A waiter that
    /// fails at its release stops no other (core/Delegate.h): an element faults its own run,
    /// and another waiter's error goes on to the caller once all are released.
    void Set();
    void UnSet() { --Count; }

    [[nodiscard]] uint32_t get_Id() const { return Id; }
    [[nodiscard]] int32_t get_Waiters() const { return Waiters; }
    [[nodiscard]] int32_t get_Count() const { return Count; }

private:
    gamecore::Handlers<const std::shared_ptr<Signal>&> Released;
    uint32_t Id;
    int32_t Waiters = 0;
    int32_t Count = 0;
};

namespace Activities {

class WaitAll : public WorkflowElement {
public:
    GC_CLASS_NAME("GameCore.Workflow.Activities.WaitAll")

    /// Finds the signal and subscribes as one of its waiters; an undeclared name is the
    /// invalid-operation error.
    explicit WaitAll(const gamecore::NullableString& name);
    ~WaitAll() override;

    void Execute(const ContextPtr& context) override;
    void Close() override;
    void Abandon() override;
    void OnReleased(const std::shared_ptr<Signal>& signal);
    [[nodiscard]] bool get_IsReleased() const { return IsReleased; }
    [[nodiscard]] const std::shared_ptr<Signal>& get_Signal() const { return Signal_; }

private:
    std::shared_ptr<Signal> Signal_;
    std::shared_ptr<Bookmark> Bookmark_;
    bool IsReleased = false;
};

class SetSignal : public WorkflowElement {
public:
    GC_CLASS_NAME("GameCore.Workflow.Activities.SetSignal")
    explicit SetSignal(const gamecore::NullableString& name);
    void Execute(const ContextPtr& context) override;

private:
    std::shared_ptr<Signal> Signal_;
};

class UnSetSignal : public WorkflowElement {
public:
    GC_CLASS_NAME("GameCore.Workflow.Activities.UnSetSignal")
    explicit UnSetSignal(const gamecore::NullableString& name);
    void Execute(const ContextPtr& context) override;

private:
    std::shared_ptr<Signal> Signal_;
};

}  // namespace Activities
}  // namespace GameCore::Workflow
