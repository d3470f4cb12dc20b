#include "workflow/StateGraph.h"

#include <cstdint>
#include <cstring>
#include <typeinfo>

#include "core/Format.h"
#include "core/Trace.h"
#include "workflow/ActivityExecutionContext.h"

namespace GameCore::Workflow::Activities {

namespace {
/// The element as T (exact class first), or null; the caller holds the element.
template <typename T>
T* AsKind(const ElementPtr& element) {
    WorkflowElement* raw = element.get();
    if (raw == nullptr) return nullptr;
    if (typeid(*raw) == typeid(T)) return static_cast<T*>(raw);
    return dynamic_cast<T*>(raw);
}

bool IsEmpty(const gamecore::NullableString& text) { return !text || text->empty(); }

/// Equality of two names; names of one graph mostly differ in their last character, which
/// is compared first.
[[gnu::always_inline]] inline bool SameName(const gamecore::NullableString& a, const gamecore::NullableString& b) {
    if (!a || !b) return !a && !b;
    const std::string& x = *a;
    const std::string& y = *b;
    const size_t size = x.size();
    if (size != y.size()) return false;
    if (size == 0) return true;
    const char* p = x.data();
    const char* q = y.data();
    if (p[size - 1] != q[size - 1]) return false;
    if (size > 16) return std::memcmp(p, q, size - 1) == 0;
    for (size_t i = 0; i + 1 < size; ++i)  // a short name, without a library call
        if (p[i] != q[i]) return false;
    return true;
}
}  // namespace

// ---- Transition ----

void Transition::OnGetChildren(std::vector<ElementPtr>& children) {
    if (Trigger) children.push_back(Trigger);
}

void Transition::Execute(const ContextPtr& context) {
    if (Trigger) context->ScheduleActivity(Trigger);
}

// ---- State ----

State::State(gamecore::NullableString name)
    : Entry(std::make_shared<Sequence>()), Exit(std::make_shared<Sequence>()), Name(std::move(name)) {}

std::string State::ToString() const {
    const std::string_view type = FullTypeName();  // the default text of an element
    std::string text;
    text.reserve(type.size() + 3 + (Name ? Name->size() : 0));
    text.append(type).append(" : ");
    if (Name) text.append(*Name);  // a null name shows as nothing
    return text;
}

void State::OnGetChildren(std::vector<ElementPtr>& children) {
    children.push_back(Entry);
    children.insert(children.end(), Transitions.begin(), Transitions.end());
    children.push_back(Exit);
}

void State::Execute(const ContextPtr& context) {
    NextState.reset();
    context->ScheduleActivity(Entry, OwnCallback<&State::OnEntryCompleted>(this));
}

void State::OnEntryCompleted(const ContextPtr& context, const ElementPtr&) {
    if (Transitions.empty()) {
        context->CancelChildren();
        return;
    }
    auto callback = OwnCallback<&State::OnTransitionCompleted>(this);
    const size_t count = Transitions.size();  // scheduling only queues: the list stays as it is
    for (size_t i = 0; i < count && i < Transitions.size(); ++i) context->ScheduleActivity(Transitions[i], callback);
}

void State::OnTransitionCompleted(const ContextPtr& context, const ElementPtr& element) {
    const Transition* transition = AsKind<Transition>(element);
    if (!transition) return;
    const gamecore::NullableString& target = transition->get_Target();
    if (!IsEmpty(target) && IsEmpty(NextState) && !SameName(target, Name)) {
        NextState = target;
        context->CancelChildren();  // every other transition, whatever fails in one of them
        // A fault that climbed from a transition whose cancel failed may have ended this run
        // (and its instance with it): nothing of it runs then, its exit included.
        if (context->get_CanSchedule()) context->ScheduleActivity(Exit);
    } else {
        gamecore::Trace("Trying to transition to {0}", target);
    }
}

// ---- StateGraph ----

namespace {
/// The first state of the list with the name, or null; no copy of the pointer is made.
[[gnu::always_inline]] inline const std::shared_ptr<State>* StateNamed(const std::vector<std::shared_ptr<State>>& states,
                                         const gamecore::NullableString& name) {
    for (const auto& state : states) {
        if (state && SameName(state->get_Name(), name)) return &state;
    }
    return nullptr;
}
}  // namespace

std::shared_ptr<State> StateGraph::FindState(const gamecore::NullableString& name) const {
    const std::shared_ptr<State>* state = StateNamed(States, name);
    return state != nullptr ? *state : nullptr;
}

void StateGraph::OnGetChildren(std::vector<ElementPtr>& children) {
    BuildGraph();
    children.insert(children.end(), States.begin(), States.end());
}

void StateGraph::Execute(const ContextPtr& context) {
    std::shared_ptr<State> initial = FindState(InitialState);
    if (initial)
        context->ScheduleActivity(initial, OwnCallback<&StateGraph::OnStateCompleted>(this));
}

void StateGraph::OnStateCompleted(const ContextPtr& context, const ElementPtr& element) {
    const State* finished = AsKind<State>(element);
    if (!finished || IsEmpty(finished->get_NextState())) return;
    const std::shared_ptr<State>* found = StateNamed(States, finished->get_NextState());
    if (found == nullptr) return;
    // Nothing before the scheduling below, which takes its own copy, changes the list.
    const std::shared_ptr<State>& next = *found;
    TraceHandOver(*finished);
    if (SameName(finished->get_NextState(), FinalState)) {
        context->ScheduleActivity(next->get_Entry(),
                                  OwnCallback<&StateGraph::OnFinalEntryCompleted>(this));
    } else {
        context->ScheduleActivity(next, OwnCallback<&StateGraph::OnStateCompleted>(this));
    }
}

namespace {
/// Whether the line ends with the text (each character its low eight bits, as written).
bool EndsWith(const std::vector<uint16_t>& line, size_t at, const gamecore::NullableString& text) {
    if (!text || line.size() < at || line.size() - at != text->size()) return false;
    const uint16_t* kept = line.data() + at;
    for (const char c : *text)
        if (*kept++ != static_cast<unsigned char>(c)) return false;
    return true;
}
}  // namespace

void StateGraph::TraceHandOver(const State& finished) const {
    static constexpr gamecore::TraceFormat kHandOver("CS: Stategraph {0} is transitioning from {1} to {2}");
    State::HandOverLine& kept = finished.HandOver;
    const gamecore::NullableString& next = finished.get_NextState();
    if (kept.writer == this) {
        if (kept.line.format != nullptr && !kept.graph.expired() && EndsWith(kept.line.chars, kept.nextAt, next)) {
            gamecore::WriteKeptLine(kept.line);
            return;
        }
        // Written once before by this graph, or kept with another next state: kept anew.
        kept.graph = weak_from_this();
        if (!kept.graph.expired() && gamecore::KeepLine(kHandOver, kept.line, Name, finished.get_Name(), next)) {
            kept.nextAt = kept.line.chars.size() - (next ? next->size() : 0);
            gamecore::WriteKeptLine(kept.line);
            return;
        }
    } else {
        kept.writer = this;
        kept.line.format = nullptr;
    }
    gamecore::Trace(kHandOver, Name, finished.get_Name(), next);
}

void StateGraph::OnFinalEntryCompleted(const ContextPtr& context, const ElementPtr&) {
    gamecore::Trace("CS: Stategraph {0} is complete", Name);
    context->CancelChildren();
}

}  // namespace GameCore::Workflow::Activities
