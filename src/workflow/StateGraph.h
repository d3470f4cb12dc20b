#pragma once
// State graphs: named states with entry and exit sequences and transitions that race each
// other. The first transition that completes with an acceptable target wins; the others are
// cancelled, the exit is started and the graph moves on. Entering the final state runs only
// its entry, after which the graph completes.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "core/Text.h"
#include "core/Trace.h"
#include "workflow/Sequence.h"

namespace GameCore::Workflow::Activities {

class StateGraph;

class Transition : public WorkflowElement {
public:
    GC_CLASS_NAME("GameCore.Workflow.Activities.Transition")

    Transition(gamecore::NullableString target, ElementPtr trigger)
        : Target(std::move(target)), Trigger(std::move(trigger)) {}
    explicit Transition(ElementPtr trigger) : Trigger(std::move(trigger)) {}
    explicit Transition(gamecore::NullableString target) : Target(std::move(target)) {}

    [[nodiscard]] const gamecore::NullableString& get_Target() const { return Target; }
    [[nodiscard]] const ElementPtr& get_Trigger() const { return Trigger; }
    void OnGetChildren(std::vector<ElementPtr>& children) override;
    void Execute(const ContextPtr& context) override;

private:
    gamecore::NullableString Target;
    ElementPtr Trigger;
};

class State : public WorkflowElement {
public:
    GC_CLASS_NAME("GameCore.Workflow.Activities.State")

    explicit State(gamecore::NullableString name);

    [[nodiscard]] std::vector<std::shared_ptr<Transition>>& get_Transitions() { return Transitions; }
    [[nodiscard]] const std::shared_ptr<Sequence>& get_Entry() const { return Entry; }
    [[nodiscard]] const std::shared_ptr<Sequence>& get_Exit() const { return Exit; }
    [[nodiscard]] const gamecore::NullableString& get_Name() const { return Name; }
    [[nodiscard]] const gamecore::NullableString& get_NextState() const { return NextState; }

    void OnGetChildren(std::vector<ElementPtr>& children) override;
    void Execute(const ContextPtr& context) override;
    /// "{0} : {1}": the full type name and the state's name.
    [[nodiscard]] std::string ToString() const override;
    void OnEntryCompleted(const ContextPtr& context, const ElementPtr& element);
    void OnTransitionCompleted(const ContextPtr& context, const ElementPtr& element);

private:
    friend class StateGraph;

    std::vector<std::shared_ptr<Transition>> Transitions;
    std::shared_ptr<Sequence> Entry;
    std::shared_ptr<Sequence> Exit;
    gamecore::NullableString Name;
    gamecore::NullableString NextState;

    /// The line a graph writes as it hands over from this state to the next, kept from its
    /// second write on (the first is formatted, as a line written once is best left
    /// unkept). It reads the graph's name (which does not change, nor does this state's) and
    /// the next state's, which is checked against the line's end at each write.
    struct HandOverLine {
        const StateGraph* writer = nullptr;    // the graph that wrote it last
        std::weak_ptr<const gamecore::Object> graph;  // that graph, while the line is kept
        size_t nextAt = 0;                     // where the next state's name begins in the line
        gamecore::KeptLine line;
    };
    mutable HandOverLine HandOver;
};

class StateGraph : public WorkflowElement {
public:
    GC_CLASS_NAME("GameCore.Workflow.Activities.StateGraph")

    explicit StateGraph(gamecore::NullableString name) : Name(std::move(name)) {}

    [[nodiscard]] std::vector<std::shared_ptr<State>>& get_States() { return States; }
    void set_InitialState(gamecore::NullableString name) { InitialState = std::move(name); }
    void set_FinalState(gamecore::NullableString name) { FinalState = std::move(name); }
    [[nodiscard]] const gamecore::NullableString& get_InitialState() const { return InitialState; }
    [[nodiscard]] const gamecore::NullableString& get_FinalState() const { return FinalState; }
    [[nodiscard]] const gamecore::NullableString& get_Name() const { return Name; }

    /// Adds the graph's states; called each time a context is created for the graph.
    virtual void BuildGraph() {}
    [[nodiscard]] std::shared_ptr<State> FindState(const gamecore::NullableString& name) const;

    void OnGetChildren(std::vector<ElementPtr>& children) override;
    void Execute(const ContextPtr& context) override;
    void OnStateCompleted(const ContextPtr& context, const ElementPtr& element);
    void OnFinalEntryCompleted(const ContextPtr& context, const ElementPtr& element);

private:
    /// "CS: Stategraph {0} is transitioning from {1} to {2}" as the graph leaves the state
    /// (see State::HandOverLine).
    void TraceHandOver(const State& finished) const;

    std::vector<std::shared_ptr<State>> States;
    gamecore::NullableString InitialState;
    gamecore::NullableString FinalState;
    gamecore::NullableString Name;
};

}  // namespace GameCore::Workflow::Activities
