// The registration record, the module record and the export: everything a host reads to
// find the module's types and methods. Built by expanding the surface rows (surface/*.inc)
// once per record kind.

#include "core/Registration.h"

#include <string>
#include <vector>

#include "core/Entry.h"
#include "core/Runtime.h"
#include "core/Surface.h"
#include "core/surface/Includes.h"

namespace gamecore {

/// "Release(System.Object)": gives one host reference back.
struct ObjectReleaseThunk {
    using Sig = surface::Signature<"Release", std::shared_ptr<Object>>;
    static constexpr uint32_t kFlags = GC_METHOD_STATIC;
    // Takes the raw handle, since it is the host's reference that is given up, not the object.
    // State() throws when there is no module state, so it is called inside the guarded lambda and
    // not directly in this noexcept function.
    static void Call(void* handle) noexcept {
        surface::Guard<void>(Object::kFullName, Sig::kText.data(), [&] { State().handles.Release(handle); });
    }
};

namespace {

using namespace gamecore::surface;

// The method records and the exposed list both name their thunks through these macros, so the two
// always refer to the same instantiation and the same Call address.
#define GC_THUNK_CTOR(Id, ...) ConstructorThunk<T_##Id __VA_OPT__(, ) __VA_ARGS__>
#define GC_THUNK_METHOD(Id, Name) InstanceThunk<T_##Id, #Name, &T_##Id::Name>
#define GC_THUNK_METHOD_AS(Id, Name, Expr) InstanceThunk<T_##Id, #Name, Expr>
#define GC_THUNK_STATIC(Id, Name) StaticThunk<T_##Id, #Name, &T_##Id::Name>
#define GC_THUNK_STATIC_AS(Id, Name, Expr) StaticThunk<T_##Id, #Name, Expr>

// ---- class aliases and forward declarations of the type records ----
#define GC_TYPE(Id, Class, Base) using T_##Id = Class; extern const GcTypeRecord kType_##Id;
// No T_ alias is made for a named type, so its rows must use GC_ENTRY, which is given the thunk
// itself.
#define GC_NAMED(Id, Name, Base) extern const GcTypeRecord kType_##Id;
// Each pass must define every row macro, even as nothing, because All.inc is expanded whole each
// time.
#define GC_CTOR(...)
#define GC_WRAPPERS(Id)
#define GC_METHOD(Id, Name)
#define GC_METHOD_AS(Id, Name, Expr)
#define GC_STATIC(Id, Name)
#define GC_STATIC_AS(Id, Name, Expr)
#define GC_ENTRY(Id, Thunk)
#define GC_END(Id)
#include "core/surface/All.inc"
#include "core/surface/Undef.h"

// ---- method records, one array per type, each ended by a zero record ----
#define GC_TYPE(Id, Class, Base) const GcMethodRecord kMethods_##Id[] = {
#define GC_NAMED(Id, Name, Base) const GcMethodRecord kMethods_##Id[] = {
#define GC_CTOR(Id, ...) Record<GC_THUNK_CTOR(Id __VA_OPT__(, ) __VA_ARGS__)>(),
// One row yields two records here, and two entries in the exposed list, in the same order.
#define GC_WRAPPERS(Id) Record<WrapperThunk<T_##Id>>(), Record<FromPointerThunk<T_##Id>>(),
#define GC_METHOD(Id, Name) Record<GC_THUNK_METHOD(Id, Name)>(),
#define GC_METHOD_AS(Id, Name, Expr) Record<GC_THUNK_METHOD_AS(Id, Name, Expr)>(),
#define GC_STATIC(Id, Name) Record<GC_THUNK_STATIC(Id, Name)>(),
#define GC_STATIC_AS(Id, Name, Expr) Record<GC_THUNK_STATIC_AS(Id, Name, Expr)>(),
#define GC_ENTRY(Id, Thunk) Record<Thunk>(),
#define GC_END(Id) GcMethodRecord{0, 0, nullptr, nullptr}};
#include "core/surface/All.inc"
#include "core/surface/Undef.h"

// ---- type records ----
const GcTypeRecord* const kBase_None = nullptr;
// The count leaves out the closing zero record: a constructor and two methods make four records
// and a count of 3. A base's row must come before the rows derived from it, because kBase_ of the
// base has to be declared by then.
#define GC_TYPE(Id, Class, Base) \
    const GcTypeRecord* const kBase_##Id = &kType_##Id; \
    const GcTypeRecord kType_##Id = {T_##Id::kFullName, kBase_##Base, std::size(kMethods_##Id) - 1, kMethods_##Id};
#define GC_NAMED(Id, Name, Base) \
    const GcTypeRecord* const kBase_##Id = &kType_##Id; \
    const GcTypeRecord kType_##Id = {Name, kBase_##Base, std::size(kMethods_##Id) - 1, kMethods_##Id};
#define GC_CTOR(...)
#define GC_WRAPPERS(Id)
#define GC_METHOD(Id, Name)
#define GC_METHOD_AS(Id, Name, Expr)
#define GC_STATIC(Id, Name)
#define GC_STATIC_AS(Id, Name, Expr)
#define GC_ENTRY(Id, Thunk)
#define GC_END(Id)
#include "core/surface/All.inc"
#include "core/surface/Undef.h"

// ---- the type table ----
#define GC_TYPE(Id, Class, Base) &kType_##Id,
#define GC_NAMED(Id, Name, Base) &kType_##Id,
#define GC_CTOR(...)
#define GC_WRAPPERS(Id)
#define GC_METHOD(Id, Name)
#define GC_METHOD_AS(Id, Name, Expr)
#define GC_STATIC(Id, Name)
#define GC_STATIC_AS(Id, Name, Expr)
#define GC_ENTRY(Id, Thunk)
#define GC_END(Id)
const GcTypeRecord* const kTypeTable[] = {
#include "core/surface/All.inc"
};
#include "core/surface/Undef.h"

// ---- the exposed-type list: each type's record, then its method entries ----
template <typename Thunk>
const void* EntryOf() {
    return reinterpret_cast<const void*>(&Thunk::Call);
}
#define GC_TYPE(Id, Class, Base) &kType_##Id,
#define GC_NAMED(Id, Name, Base) &kType_##Id,
#define GC_CTOR(Id, ...) EntryOf<GC_THUNK_CTOR(Id __VA_OPT__(, ) __VA_ARGS__)>(),
#define GC_WRAPPERS(Id) EntryOf<WrapperThunk<T_##Id>>(), EntryOf<FromPointerThunk<T_##Id>>(),
#define GC_METHOD(Id, Name) EntryOf<GC_THUNK_METHOD(Id, Name)>(),
#define GC_METHOD_AS(Id, Name, Expr) EntryOf<GC_THUNK_METHOD_AS(Id, Name, Expr)>(),
#define GC_STATIC(Id, Name) EntryOf<GC_THUNK_STATIC(Id, Name)>(),
#define GC_STATIC_AS(Id, Name, Expr) EntryOf<GC_THUNK_STATIC_AS(Id, Name, Expr)>(),
#define GC_ENTRY(Id, Thunk) EntryOf<Thunk>(),
#define GC_END(Id)
// Flat, with no counts: a type's entries run until the next type record, and a null ends the list.
const void* const kExposedList[] = {
#include "core/surface/All.inc"
    nullptr,
};
#include "core/surface/Undef.h"

GcModuleRecord g_moduleRecord = {
    GC_MODULE_FORMAT,
    std::size(kTypeTable),
    kTypeTable,
    &kType_Object,
    detail::g_staticRoots,
    detail::g_stackMap,
    detail::g_stackMap,
    &detail::RaiseNullReference,
    detail::g_moduleHandle,
    detail::g_runtimeServices,
    &detail::StaticInitialize,
    detail::g_counters,
    kCounterNames,
    0,
};

// Includes the closing null, so the copy in MakeRegistration carries it along. One type with two
// methods takes 4 words.
constexpr size_t kListWords = std::size(kExposedList);

// The tag word lies directly before the record's first word.
struct alignas(8) RegistrationBlock {
    // Puts the tag at byte 4 and the words at byte 8, with no gap between them.
    uint32_t padding;
    uint32_t tag;
    // Three leading words, then the list. GC_REGISTRATION_TYPES must not exceed 3, or the copy
    // would run past the end.
    const void* words[3 + kListWords];
};

RegistrationBlock MakeRegistration();
// Must stay below kExposedList: that list may itself be filled at load time, and initialisation
// within one source file runs from top to bottom.
RegistrationBlock g_registration = MakeRegistration();

RegistrationBlock MakeRegistration() {
    RegistrationBlock block{};
    block.tag = GC_REGISTRATION_TAG;
    // The address within the global, not within the local block, whose own address need not
    // outlast this function.
    block.words[GC_REGISTRATION_TAG_ADDRESS] = &g_registration.tag;
    block.words[GC_REGISTRATION_ENTRY] = reinterpret_cast<const void*>(&ModuleEntry);
    block.words[GC_REGISTRATION_MODULE] = &g_moduleRecord;
    for (size_t i = 0; i < kListWords; ++i) block.words[GC_REGISTRATION_TYPES + i] = kExposedList[i];
    return block;
}

}  // namespace

GcModuleRecord& ModuleRecord() { return g_moduleRecord; }

const void* const* RegistrationRecord() { return g_registration.words; }

int32_t ModuleEntry(int32_t argc, const char* const* argv) noexcept {
    EnterProtectedRegion();
    try {
        // Each byte becomes one character of the same code: no code page, no UTF-8 decoding.
        // A missing argument array or a null argument reads as empty.
        std::vector<std::string> arguments;
        // A negative count must not reach the cast, where it would become a huge size; -1 reserves
        // 0 and the loop below does not run.
        arguments.reserve(argc > 0 && argv != nullptr ? static_cast<size_t>(argc) : 0);
        for (int32_t i = 0; argv != nullptr && i < argc; ++i) arguments.emplace_back(argv[i] ? argv[i] : "");
        return GameCore::Entry::Initialize(arguments);
    } catch (const std::exception& error) {
        Trace("Module entry failed: {0}", DescribeError(error));
    } catch (...) {
        Trace("Module entry failed: an unknown error");
    }
    // Reached only after a caught exception; otherwise the caller gets Initialize's own result.
    return -1;
}

}  // namespace gamecore

// Only exchanges pointers: the registration goes into one slot and the poll word's address is read
// from another, which the host must have filled beforehand. Initialize is not run here; the host
// finds ModuleEntry in the registration.
extern "C" void __VornicInitializeAndRegisterDll(void** hostRecord) noexcept {
    if (hostRecord == nullptr) return;  // no record to write to
    hostRecord[GC_HOST_RECORD_REGISTRATION] = const_cast<void*>(static_cast<const void*>(gamecore::RegistrationRecord()));
    gamecore::SetPollWord(static_cast<const volatile uint32_t*>(hostRecord[GC_HOST_RECORD_POLL_WORD]));
}
