#pragma once
// Forwarding helpers shared by the facade classes: each public facade operation is one
// line that hands its engine pointer and converted arguments to a binding slot and wraps
// the result.
//
//   uint32_t GetCollection() { return gamecore::Forward<uint32_t>(engine::X__116, Pointer()); }
//
// Arguments cross as: a facade as its engine pointer (a null reference as null), text as a
// NUL-terminated buffer (a null text is the null-reference error before the call), a
// boolean as one byte, an enumeration as its underlying integer, numbers unchanged.
// Results: a boolean from the low byte of the answer, nonzero meaning true (EngineBool),
// text copied (null stays null), numbers unchanged.
// Engine objects are wrapped with Owned<T> (adopted, no null test) or Unowned<T>
// (FromPointer: null gives a null reference); OwnedLocal<T> and OverLocal<T> make a facade
// that lives in its caller's frame.

#include <memory>
#include <string>
#include <type_traits>

#include "core/EngineBinding.h"
#include "core/ExposedCommonBase.h"
#include "core/Text.h"

namespace gamecore {

namespace detail {
template <typename T>
struct IsSharedFacade : std::false_type {};
template <typename T>
struct IsSharedFacade<std::shared_ptr<T>> : std::is_base_of<Vornic::ExposedCommonBase, T> {};
}  // namespace detail

/// One argument in the engine's form. Text arguments point into the caller's string,
/// which lives until the engine function returns (the end of the full expression).
template <typename T>
decltype(auto) ToEngine(const T& value) {
    if constexpr (detail::IsSharedFacade<T>::value) return value ? value->Pointer() : static_cast<void*>(nullptr);
    else if constexpr (std::is_same_v<T, NullableString>) return ToEngineText(value, "text argument");
    else if constexpr (std::is_same_v<T, std::string>) return value.c_str();
    else if constexpr (std::is_same_v<T, bool>) return static_cast<uint8_t>(value ? 1 : 0);
    else if constexpr (std::is_enum_v<T>) return static_cast<std::underlying_type_t<T>>(value);
    else return value;
}

/// Calls a slot with converted arguments and converts its result to R.
template <typename R, typename Slot, typename... A>
R Forward(Slot& slot, const A&... args) {
    if constexpr (std::is_void_v<R>) slot(ToEngine(args)...);
    else if constexpr (std::is_same_v<R, bool>) return EngineBool(slot(ToEngine(args)...));
    else if constexpr (std::is_same_v<R, NullableString>) return FromEngineText(slot(ToEngine(args)...));
    else if constexpr (std::is_enum_v<R>) return static_cast<R>(slot(ToEngine(args)...));
    else return static_cast<R>(slot(ToEngine(args)...));
}

/// A new owned facade over an engine object returned by copy; a null pointer included.
template <typename T>
std::shared_ptr<T> Owned(void* pointer) {
    return std::make_shared<T>(Vornic::ExposeTag_InitOwned{}, pointer);
}
/// A new unowned facade over storage or an object the engine keeps; a null pointer included.
template <typename T>
std::shared_ptr<T> Over(void* pointer) {
    return std::make_shared<T>(Vornic::ExposeTag_InitUnowned{}, pointer);
}
/// FromPointer: null for a null pointer, else a new unowned facade.
template <typename T>
std::shared_ptr<T> Unowned(void* pointer) {
    return T::FromPointer(pointer);
}

/// The same two facades made in place, for one that its caller uses and drops within one
/// operation (a scoring update's vectors and records): the caller's local, no heap, the
/// same release when it goes out of scope. Never handed out: nothing can share it.
///   UMath::Vector3 position = gamecore::OwnedLocal<UMath::Vector3>(engine::X__397(car));
template <typename T>
T OwnedLocal(void* pointer) {
    return T(Vornic::ExposeTag_InitOwned{}, pointer);
}
template <typename T>
T OverLocal(void* pointer) {
    return T(Vornic::ExposeTag_InitUnowned{}, pointer);
}

}  // namespace gamecore

/// The destructor of a facade class with a release function.
#define GC_FACADE_RELEASE(Class, Slot) \
    ~Class() override { ReleaseWith(::gamecore::engine::Slot); }

/// The getter and setter pair of one engine field of a record facade, named after the field.
#define GC_FACADE_FIELD(Type, Field, GetSlot, SetSlot)                                                         \
    Type get_##Field() { return ::gamecore::Forward<Type>(::gamecore::engine::GetSlot, Pointer()); }            \
    void set_##Field(Type value) { ::gamecore::Forward<void>(::gamecore::engine::SetSlot, Pointer(), value); }

/// The same for a field of a facade class: the getter adopts the copy the engine returns.
#define GC_FACADE_RECORD_FIELD(Type, Field, GetSlot, SetSlot)                                                    \
    std::shared_ptr<Type> get_##Field() { return ::gamecore::Owned<Type>(::gamecore::engine::GetSlot(Pointer())); } \
    void set_##Field(std::shared_ptr<Type> value) { ::gamecore::Forward<void>(::gamecore::engine::SetSlot, Pointer(), value); }
