#pragma once
// Variables and arguments: typed data flow between the activities of one tree. An argument
// refers to its variable directly; values are read and written at the moment of Get and
// Set. A variable of an engine object holds a shared reference (no copy).

#include <functional>
#include <memory>
#include <string>
#include <type_traits>

#include "core/Errors.h"
#include "core/Object.h"

namespace GameCore::Workflow {

namespace detail {
template <typename T>
std::string ArgumentTypeName() {
    if constexpr (std::is_same_v<T, int32_t>) return "System.Int32";
    else if constexpr (std::is_same_v<T, int64_t>) return "System.Int64";
    else if constexpr (std::is_same_v<T, uint32_t>) return "System.UInt32";
    else if constexpr (std::is_same_v<T, float>) return "System.Single";
    else if constexpr (requires { T::element_type::kFullName; }) return T::element_type::kFullName;
    else if constexpr (requires { T::kFullName; }) return T::kFullName;
    else return "?";
}

template <typename T>
const char* GenericName(const char* base) {
    static const std::string name = std::string(base) + "<" + ArgumentTypeName<T>() + ">";
    return name.c_str();
}
}  // namespace detail

template <typename T>
class Variable : public gamecore::Object {
public:
    static constexpr const char kBaseName[] = "GameCore.Workflow.Variable";
    [[nodiscard]] const char* FullTypeName() const override { return detail::GenericName<T>(kBaseName); }

    Variable() : Value() {}
    explicit Variable(T initial) : Value(std::move(initial)) {}
    [[nodiscard]] T get_Value() const { return Value; }
    void set_Value(T value) { Value = std::move(value); }

private:
    T Value;
};

/// The function behind an input argument: returns a T, takes nothing. Bound to an object
/// and one of its methods (held weakly: the object owns the tree that reads it; a read after
/// it has gone is the null-reference error), to a free function, or to any callable.
template <typename T>
class InArgumentHandler {
public:
    InArgumentHandler() = default;
    template <auto Method, typename C>
    static InArgumentHandler Bind(const std::shared_ptr<C>& target) {
        std::weak_ptr<C> weak = target;
        return InArgumentHandler([weak]() -> T {
            std::shared_ptr<C> alive = weak.lock();
            if (!alive) gamecore::Throw<gamecore::NullReferenceError>("the argument's source is gone");
            return (alive.get()->*Method)();
        });
    }
    template <auto Function>
    static InArgumentHandler Static() {
        return InArgumentHandler([]() -> T { return Function(); });
    }
    explicit InArgumentHandler(std::function<T()> function) : function_(std::move(function)) {}

    T Invoke() const {
        if (!function_) gamecore::Throw<gamecore::NullReferenceError>("an input argument has no source");
        return function_();
    }
    explicit operator bool() const { return static_cast<bool>(function_); }

private:
    std::function<T()> function_;
};

template <typename T>
class InArgument : public gamecore::Object {
public:
    static constexpr const char kBaseName[] = "GameCore.Workflow.InArgument";
    [[nodiscard]] const char* FullTypeName() const override { return detail::GenericName<T>(kBaseName); }

    explicit InArgument(const std::shared_ptr<Variable<T>>& variable)
        : Handler([variable]() -> T { return gamecore::Deref(variable, "InArgument variable").get_Value(); }) {}
    explicit InArgument(InArgumentHandler<T> handler) : Handler(std::move(handler)) {}

    T Get() const { return Handler.Invoke(); }

private:
    InArgumentHandler<T> Handler;
};

template <typename T>
class OutArgument : public gamecore::Object {
public:
    static constexpr const char kBaseName[] = "GameCore.Workflow.OutArgument";
    [[nodiscard]] const char* FullTypeName() const override { return detail::GenericName<T>(kBaseName); }

    /// Binding resets the variable to the default of T.
    explicit OutArgument(std::shared_ptr<Variable<T>> variable) : Variable_(std::move(variable)) {
        gamecore::Deref(Variable_, "OutArgument variable").set_Value(T());
    }
    void Set(T value) { gamecore::Deref(Variable_, "OutArgument variable").set_Value(std::move(value)); }

private:
    std::shared_ptr<Variable<T>> Variable_;
};

template <typename T>
class InOutArgument : public gamecore::Object {
public:
    static constexpr const char kBaseName[] = "GameCore.Workflow.InOutArgument";
    [[nodiscard]] const char* FullTypeName() const override { return detail::GenericName<T>(kBaseName); }

    explicit InOutArgument(std::shared_ptr<Variable<T>> variable) : Variable_(std::move(variable)) {}
    T Get() const { return gamecore::Deref(Variable_, "InOutArgument variable").get_Value(); }
    void Set(T value) { gamecore::Deref(Variable_, "InOutArgument variable").set_Value(std::move(value)); }

private:
    std::shared_ptr<Variable<T>> Variable_;
};

}  // namespace GameCore::Workflow
