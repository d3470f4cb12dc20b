#pragma once
// The host-callable surface: type and method records generated from the C++ declarations.
//
// A method's signature text ("Update(Single)", ".ctor(Int64,Int64)") is built at compile
// time from its name and parameter types, and its hash is the CRC-32 of that text. Its
// entry is a plain C function (a thunk) that converts the arguments from their binary
// form, calls the method, converts the result, and never lets an exception out: a failure
// is traced as one line naming the method and the error, and the entry returns zero,
// false or null.
//
// Values cross as: integers at their width, bool as uint8_t, float and double as such,
// text as const char* (a returned text lives until the next call into the module),
// objects as handles (see Handles.h), enumerations as their underlying integer.
//
// Every entry counts as a host call into the module for its duration (core/HostEntries.h):
// the outermost one carries out, before it returns, what the calls made inside it held back;
// and every entry keeps the host's order behind a held call that waits with its objects
// (HostEntry, the function of every method record).

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>

#include "core/CoreState.h"
#include "core/EnumName.h"
#include "core/Errors.h"
#include "core/ExposedCommonBase.h"
#include "core/HostEntries.h"
#include "core/Object.h"
#include "core/Runtime.h"
#include "core/Text.h"
#include "core/Trace.h"
#include "gamecore/abi.h"

namespace gamecore::surface {

// ---- compile-time text ----

template <size_t N>
struct FixedString {
    char data[N]{};
    constexpr FixedString(const char (&text)[N]) {
        for (size_t i = 0; i < N; ++i) data[i] = text[i];
    }
    [[nodiscard]] constexpr size_t size() const { return N - 1; }
};

constexpr size_t Length(const char* text) {
    size_t n = 0;
    while (text[n] != '\0') ++n;
    return n;
}

/// CRC-32 (IEEE 802.3, reflected, as zlib computes it).
constexpr uint32_t Crc32(const char* data, size_t size) {
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) {
        crc ^= static_cast<uint8_t>(data[i]);
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// ---- type names in signatures ----

template <typename T>
struct TypeName {
    static constexpr const char* Get() {
        using U = std::remove_cvref_t<T>;
        if constexpr (std::is_same_v<U, bool>) return "Boolean";
        else if constexpr (std::is_same_v<U, uint8_t>) return "Byte";
        else if constexpr (std::is_same_v<U, int8_t>) return "SByte";
        else if constexpr (std::is_same_v<U, int16_t>) return "Int16";
        else if constexpr (std::is_same_v<U, uint16_t>) return "UInt16";
        else if constexpr (std::is_same_v<U, int32_t>) return "Int32";
        else if constexpr (std::is_same_v<U, uint32_t>) return "UInt32";
        else if constexpr (std::is_same_v<U, int64_t>) return "Int64";
        else if constexpr (std::is_same_v<U, uint64_t>) return "UInt64";
        else if constexpr (std::is_same_v<U, float>) return "Single";
        else if constexpr (std::is_same_v<U, double>) return "Double";
        else if constexpr (std::is_same_v<U, std::string> || std::is_same_v<U, NullableString>) return "String";
        else if constexpr (std::is_enum_v<U>) return ::gamecore::EnumNames<U>::kFullName;  // core/EnumName.h
        else if constexpr (std::is_same_v<U, void*>) return "Int64";  // an engine address
        else return U::element_type::kFullName;  // std::shared_ptr<Class>
    }
};

template <typename... A>
struct ParameterList {
    static constexpr size_t Size() {
        size_t n = 0;
        ((n += Length(TypeName<A>::Get())), ...);
        return n + (sizeof...(A) > 0 ? sizeof...(A) - 1 : 0);
    }
};

template <FixedString Name, typename... A>
struct Signature {
    static constexpr size_t kSize = Name.size() + 2 + ParameterList<A...>::Size();
    static constexpr std::array<char, kSize + 1> Build() {
        std::array<char, kSize + 1> out{};
        size_t at = 0;
        for (size_t i = 0; i < Name.size(); ++i) out[at++] = Name.data[i];
        out[at++] = '(';
        bool first = true;
        auto append = [&](const char* type) {
            if (!first) out[at++] = ',';
            first = false;
            for (size_t i = 0; type[i] != '\0'; ++i) out[at++] = type[i];
        };
        (append(TypeName<A>::Get()), ...);
        (void)append;
        out[at++] = ')';
        out[at] = '\0';
        return out;
    }
    static constexpr std::array<char, kSize + 1> kText = Build();
    static constexpr uint32_t kHash = Crc32(kText.data(), kSize);
};

// ---- value conversion ----

template <typename T, typename = void>
struct Abi;  // Abi<T>::Type is the binary form; In() and Out() convert

/// Calls and converts the result to its binary form.
template <typename Self>
struct AbiInvoke {
    template <typename F>
    static auto Invoke(F&& call) { return Self::Out(call()); }
};

template <typename T>
struct Abi<T, std::enable_if_t<std::is_arithmetic_v<T> && !std::is_same_v<T, bool>>> : AbiInvoke<Abi<T, std::enable_if_t<std::is_arithmetic_v<T> && !std::is_same_v<T, bool>>>> {
    using Type = T;
    static T In(T value) { return value; }
    static T Out(T value) { return value; }
};
template <>
struct Abi<bool> : AbiInvoke<Abi<bool>> {
    using Type = uint8_t;
    static bool In(uint8_t value) { return value != 0; }
    static uint8_t Out(bool value) { return value ? 1 : 0; }
};
template <typename E>
struct Abi<E, std::enable_if_t<std::is_enum_v<E>>> : AbiInvoke<Abi<E, std::enable_if_t<std::is_enum_v<E>>>> {
    using Type = std::underlying_type_t<E>;
    static E In(Type value) { return static_cast<E>(value); }
    static Type Out(E value) { return static_cast<Type>(value); }
};
/// A returned text is kept for the host once what was held back has been carried out: that
/// may hand the host other texts.
template <typename Self>
struct AbiTextInvoke {
    template <typename F>
    static const char* Invoke(F&& call) {
        auto text = call();
        HostEntryScope::SettleHeldBack();
        return Self::Out(std::move(text));
    }
};

template <>
struct Abi<std::string> : AbiTextInvoke<Abi<std::string>> {
    using Type = const char*;
    static std::string In(const char* text) {
        if (text == nullptr) Throw<ArgumentNullError>("a text argument is null");
        return text;
    }
    static const char* Out(std::string text) {
        std::string& kept = State().returnedText;
        kept = std::move(text);
        return kept.c_str();
    }
};
template <>
struct Abi<NullableString> : AbiTextInvoke<Abi<NullableString>> {
    using Type = const char*;
    static NullableString In(const char* text) { return FromEngineText(text); }
    static const char* Out(NullableString text) { return text ? Abi<std::string>::Out(std::move(*text)) : nullptr; }
};
template <typename C>
struct Abi<std::shared_ptr<C>> : AbiInvoke<Abi<std::shared_ptr<C>>> {
    using Type = void*;
    static std::shared_ptr<C> In(void* handle) { return State().handles.GetAs<C>(handle); }
    static void* Out(const std::shared_ptr<C>& object) {
        if constexpr (std::is_base_of_v<Object, C>) return State().handles.Add(object);
        else return State().handles.Add(std::dynamic_pointer_cast<Object>(object));
    }
};

/// An engine address (attribute storage) crosses as a 64-bit integer, as FromPointer takes it.
template <>
struct Abi<void*> : AbiInvoke<Abi<void*>> {
    using Type = int64_t;
    static void* In(int64_t value) { return reinterpret_cast<void*>(static_cast<intptr_t>(value)); }
    static int64_t Out(void* value) { return static_cast<int64_t>(reinterpret_cast<intptr_t>(value)); }
};

template <>
struct Abi<void> {
    using Type = void;
    template <typename F>
    static void Invoke(F&& call) { call(); }
};

template <typename T>
using AbiOf = Abi<std::remove_cvref_t<T>>;

template <typename R>
struct Fallback {
    static R Value() { return R{}; }
};

/// Runs a surface call; an exception is traced with the method's name and yields zero.
template <typename R, typename F>
R Guard(const char* typeName, const char* signature, F&& body) noexcept {
    EnterProtectedRegion();
    HostEntryScope entry;
    try {
        return body();
    } catch (const std::exception& error) {
        Trace("{0}.{1} failed: {2}", typeName, signature, DescribeError(error));
    } catch (...) {
        Trace("{0}.{1} failed: unknown error", typeName, signature);
    }
    if constexpr (!std::is_void_v<R>) return R{};
}

template <typename C>
std::shared_ptr<C> Self(void* handle) {
    auto self = AbiOf<std::shared_ptr<C>>::In(handle);
    if (!self) Throw<NullReferenceError>("instance call on a null reference");
    return self;
}

// ---- the entry of every record ----
//
// A thunk describes one entry: `Sig`, `kFlags`, `kTypeName`, and `Run`, which converts the
// arguments from their binary form, calls and converts the result. The record's function is
// never the thunk's own but `HostEntry<Thunk>::Call` (see Record below), which guards it and
// keeps the host's order: no entry can be listed without that.

/// The objects an entry names by an id rather than by a handle (a volume, a persona, a
/// key), keyed by the method the entry calls: a specialisation (surface/NamedTargets.h, the
/// one list of them) resolves the id and adds what it names to the entry's targets, so that
/// the entry keeps the host's order with it as with an object handed over. `kHandles`: the
/// entry's handles (its self object among them) count as targets too.
template <auto Method>
struct NamedTargets {
    static constexpr bool kNames = false;
    static constexpr bool kHandles = true;
};

/// What a thunk leaves as it is unless it says otherwise.
struct ThunkDefaults {
    /// It names no object by an id.
    using Names = NamedTargets<nullptr>;
    /// Made from inside an engine call, it is held back until the host's outermost call returns.
    static constexpr bool kHeldWhenNested = false;
    /// Held back, it waits with every object: a later call of the host keeps behind it.
    static constexpr bool kHoldsAll = false;
};

/// A binary argument kept while its call waits: a text copied (the host's text may not
/// outlive the call), anything else as given (a handle stays valid, its object waiting
/// with the call, so a release of it keeps behind the call).
template <typename P>
struct KeptArgument {
    using Type = P;
    static P Keep(P value) { return value; }
    static P Give(const P& value) { return value; }
};
template <>
struct KeptArgument<const char*> {
    using Type = std::optional<std::string>;
    static Type Keep(const char* text) { return text != nullptr ? Type(text) : std::nullopt; }
    static const char* Give(const Type& text) { return text ? text->c_str() : nullptr; }
};

/// Adds the object behind a binary argument to a call's targets: every handle, the self
/// one included, crosses as void* (an engine address crosses as Int64).
template <typename P>
void AddTarget(HeldTargets&, const P&) {}
inline void AddTarget(HeldTargets& targets, void* handle) {
    if (ObjectPtr object = State().handles.Get(handle)) targets.objects.push_back(std::move(object));
}

template <typename Thunk, typename Run = decltype(&Thunk::Run)>
struct HostEntry;

template <typename Thunk, typename R, typename... P>
struct HostEntry<Thunk, R (*)(P...)> {
    // The thunk's Run is called here only, so that the optimiser may put the method in it.
    [[gnu::noinline]] static R Call(P... raw) noexcept {
        return Guard<R>(Thunk::kTypeName, Thunk::Sig::kText.data(), [&]() -> R {
            if (!OrderKept() || (Thunk::kHeldWhenNested && InNestedHostEntry())) [[unlikely]] {
                if (!ActsNow(raw...)) {
                    if constexpr (std::is_void_v<R>) return;
                    else return R{};
                }
            }
            return Thunk::Run(raw...);
        });
    }

    /// Made from inside an engine call (a held entry), or while a held call waits with
    /// targets: whether it acts at once. Its targets are its handles' objects and what it
    /// names by an id (NamedTargets). If not: returning nothing, it is held back behind
    /// what waits, with its own targets, and carried out in its turn through this entry;
    /// returning an answer, it is refused (it could neither go before the held call nor give
    /// its answer after it).
    [[gnu::noinline, gnu::cold]] static bool ActsNow(P... raw) {
        if (TakeCarryingOut()) return true;
        HeldTargets targets{Thunk::kHoldsAll, {}, {}};
        using Names = typename Thunk::Names;
        if constexpr (Names::kHandles) (AddTarget(targets, raw), ...);
        if constexpr (Names::kNames) Names::Add(targets, raw...);
        const bool held = (Thunk::kHeldWhenNested && InNestedHostEntry()) || TouchesWaitingTargets(targets);
        if (!held) return true;
        if constexpr (std::is_void_v<R>) {
            HoldBackInHostOrder([... kept = KeptArgument<P>::Keep(raw)] { CarryOutHeldEntry([&] { Call(KeptArgument<P>::Give(kept)...); }); },
                                std::move(targets));
            return false;
        } else {
            Throw<InvalidOperationError>(
                "made inside an engine call after a call held back in it on or with the same objects, which is carried "
                "out when the host's outermost call returns: the answer cannot be given in the host's order");
        }
    }
};

// ---- thunks ----

template <typename Method>
struct MemberTraits;
template <typename C, typename R, typename... A>
struct MemberTraits<R (C::*)(A...)> {
    using Class = C;
    using Result = R;
};
template <typename C, typename R, typename... A>
struct MemberTraits<R (C::*)(A...) const> {
    using Class = C;
    using Result = R;
};

template <typename Listed, FixedString Name, auto M, typename Pointer = decltype(M)>
struct InstanceThunk;

template <typename Listed, FixedString Name, auto M, typename C, typename R, typename... A>
struct InstanceThunkImpl : ThunkDefaults {
    using Sig = Signature<Name, A...>;
    using Names = NamedTargets<M>;
    static constexpr uint32_t kFlags = 0;
    static constexpr const char* kTypeName = Listed::kFullName;
    static typename AbiOf<R>::Type Run(void* self, typename AbiOf<A>::Type... args) {
        auto object = Self<Listed>(self);
        return AbiOf<R>::Invoke([&] { return (static_cast<C*>(object.get())->*M)(AbiOf<A>::In(args)...); });
    }
};

template <typename Listed, FixedString Name, auto M, typename C, typename R, typename... A>
struct InstanceThunk<Listed, Name, M, R (C::*)(A...)> : InstanceThunkImpl<Listed, Name, M, C, R, A...> {};
template <typename Listed, FixedString Name, auto M, typename C, typename R, typename... A>
struct InstanceThunk<Listed, Name, M, R (C::*)(A...) const> : InstanceThunkImpl<Listed, Name, M, C, R, A...> {};

/// An instance method that ends, frees or reshapes what the module's work under way may
/// still use (a clean-up, a stop, a disposal, a removal): made from inside an engine call,
/// it is carried out when the host's outermost call into the module returns, with the
/// object and the arguments the host gave (core/HostEntries.h), and until then later calls
/// on or with them keep behind it (HostEntry); `All`: behind it wait calls on any object.
/// Its failure then is traced as a failure made at once is.
template <typename Listed, FixedString Name, auto M, bool All = false, typename Pointer = decltype(M)>
struct HeldBackThunk;

template <typename Listed, FixedString Name, auto M, bool All, typename C, typename... A>
struct HeldBackThunk<Listed, Name, M, All, void (C::*)(A...)> {
    using Sig = Signature<Name, A...>;
    static constexpr uint32_t kFlags = 0;
    static constexpr const char* kTypeName = Listed::kFullName;
    static constexpr bool kHeldWhenNested = true;
    static constexpr bool kHoldsAll = All;
    using Names = NamedTargets<M>;
    static void Run(void* self, typename AbiOf<A>::Type... args) {
        auto object = Self<Listed>(self);
        (static_cast<C*>(object.get())->*M)(AbiOf<A>::In(args)...);
    }
};

template <typename Listed, FixedString Name, auto F, typename Pointer = decltype(F)>
struct StaticThunk;

template <typename Listed, FixedString Name, auto F, typename R, typename... A>
struct StaticThunk<Listed, Name, F, R (*)(A...)> : ThunkDefaults {
    using Sig = Signature<Name, A...>;
    using Names = NamedTargets<F>;
    static constexpr uint32_t kFlags = GC_METHOD_STATIC;
    static constexpr const char* kTypeName = Listed::kFullName;
    static typename AbiOf<R>::Type Run(typename AbiOf<A>::Type... args) {
        return AbiOf<R>::Invoke([&] { return F(AbiOf<A>::In(args)...); });
    }
};

template <typename C, typename... A>
struct ConstructorThunk : ThunkDefaults {
    using Sig = Signature<".ctor", A...>;
    static constexpr uint32_t kFlags = GC_METHOD_CONSTRUCTOR;
    static constexpr const char* kTypeName = C::kFullName;
    static void* Run(typename AbiOf<A>::Type... args) {
        return AbiOf<std::shared_ptr<C>>::Out(std::make_shared<C>(AbiOf<A>::In(args)...));
    }
};

/// The constructor that wraps an engine pointer, which every facade offers the host.
template <typename C>
struct WrapperThunk : ThunkDefaults {
    using Sig = Signature<".ctor", int64_t>;
    static constexpr uint32_t kFlags = GC_METHOD_CONSTRUCTOR;
    static constexpr const char* kTypeName = C::kFullName;
    static void* Run(int64_t pointer) {
        return AbiOf<std::shared_ptr<C>>::Out(
            std::make_shared<C>(::Vornic::ExposeTag_InitUnowned{}, reinterpret_cast<void*>(static_cast<intptr_t>(pointer))));
    }
};

/// `FromPointer(Int64)`: null for a null pointer, else a new unowned facade.
template <typename C>
struct FromPointerThunk : ThunkDefaults {
    using Sig = Signature<"FromPointer", int64_t>;
    static constexpr uint32_t kFlags = GC_METHOD_STATIC;
    static constexpr const char* kTypeName = C::kFullName;
    static void* Run(int64_t pointer) {
        return AbiOf<std::shared_ptr<C>>::Out(C::FromPointer(reinterpret_cast<void*>(static_cast<intptr_t>(pointer))));
    }
};

/// `.ctor(...)` of a class whose construction hands the new object to the engine: the
/// class's static factory (`std::shared_ptr<C> (*)(A...)`) makes it, since only a shared
/// object can be lent.
template <auto Factory, typename Pointer = decltype(Factory)>
struct FactoryConstructorThunk;

template <auto Factory, typename C, typename... A>
struct FactoryConstructorThunk<Factory, std::shared_ptr<C> (*)(A...)> : ThunkDefaults {
    using Sig = Signature<".ctor", A...>;
    static constexpr uint32_t kFlags = GC_METHOD_CONSTRUCTOR;
    static constexpr const char* kTypeName = C::kFullName;
    static void* Run(typename AbiOf<A>::Type... args) { return AbiOf<std::shared_ptr<C>>::Out(Factory(AbiOf<A>::In(args)...)); }
};

/// A method record: the thunk's signature and flags, and as its function the entry that
/// guards the thunk and keeps the host's order.
template <typename Thunk>
GcMethodRecord Record() {
    return GcMethodRecord{Thunk::Sig::kHash, Thunk::kFlags, Thunk::Sig::kText.data(), reinterpret_cast<void*>(&HostEntry<Thunk>::Call)};
}

}  // namespace gamecore::surface
