// The registration record, the module record and the export: everything a host reads to
// find the module's types and methods. The families' records are defined in rows/*.cpp;
// this lists them in the type table and the exposed-type list.

#include "surface/Registration.h"

#include <string>
#include <vector>

#include "core/Runtime.h"
#include "core/Trace.h"
#include "surface/Entry.h"
#include "surface/ModuleState.h"
#include "surface/TypeRecords.h"

namespace gamecore {
namespace {

using namespace gamecore::surface::rows;

// ---- the type table ----
#define GC_TYPE(Id, Class, Base) &kType_##Id,
#define GC_NAMED(Id, Name, Base) &kType_##Id,
#include "surface/RowDefaults.h"
const GcTypeRecord* const kTypeTable[] = {
#include "surface/All.inc"
};
#include "surface/Undef.h"

// ---- the exposed-type list's length: each type's record, then its method entries ----
#define GC_TYPE(Id, Class, Base) +1
#define GC_NAMED(Id, Name, Base) +1
#define GC_CTOR(...) +1
#define GC_WRAPPERS(Id) +2
#define GC_METHOD(Id, Name) +1
#define GC_METHOD_AS(Id, Name, Expr) +1
#define GC_METHOD_HELD(Id, Name) +1
#define GC_METHOD_HELD_AS(Id, Name, Expr) +1
#define GC_METHOD_HELD_ALL(Id, Name) +1
#define GC_STATIC(Id, Name) +1
#define GC_STATIC_AS(Id, Name, Expr) +1
#define GC_ENTRY(Id, Thunk) +1
#include "surface/RowDefaults.h"
constexpr size_t kListWords = 1  // the null word that ends the list
#include "surface/All.inc"
    ;
#include "surface/Undef.h"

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

// The tag word lies directly before the record's first word.
struct alignas(8) RegistrationBlock {
    uint32_t padding;
    uint32_t tag;
    const void* words[3 + kListWords];
};

RegistrationBlock g_registration;

/// Fills the registration record on first use, once every family's records are made: the
/// exposed-type list gives each type's record, then the entries of its method records.
void BuildRegistration() {
    RegistrationBlock& block = g_registration;
    block.tag = GC_REGISTRATION_TAG;
    block.words[GC_REGISTRATION_TAG_ADDRESS] = &block.tag;
    block.words[GC_REGISTRATION_ENTRY] = reinterpret_cast<const void*>(&ModuleEntry);
    block.words[GC_REGISTRATION_MODULE] = &g_moduleRecord;
    size_t at = GC_REGISTRATION_TYPES;
    const size_t end = std::size(block.words) - 1;  // the last word stays null
    for (const GcTypeRecord* type : kTypeTable) {
        if (at < end) block.words[at++] = type;
        for (uint32_t i = 0; i < type->methodCount && at < end; ++i) block.words[at++] = type->methods[i].entry;
    }
}

}  // namespace

GcModuleRecord& ModuleRecord() { return g_moduleRecord; }

const void* const* RegistrationRecord() {
    static const bool built = (BuildRegistration(), true);
    (void)built;
    return g_registration.words;
}

int32_t ModuleEntry(int32_t argc, const char* const* argv) noexcept {
    EnterProtectedRegion();
    try {
        // Each byte becomes one character of the same code: no code page, no UTF-8 decoding.
        // A missing argument array reads as no arguments, a null argument as an empty one.
        std::vector<std::string> arguments;
        arguments.reserve(argc > 0 && argv != nullptr ? static_cast<size_t>(argc) : 0);
        for (int32_t i = 0; argv != nullptr && i < argc; ++i) arguments.emplace_back(argv[i] ? argv[i] : "");
        return GameCore::Entry::Initialize(arguments);
    } catch (const std::exception& error) {
        Trace("Module entry failed: {0}", DescribeError(error));
    } catch (...) {
        Trace("Module entry failed: an unknown error");
    }
    return -1;
}

}  // namespace gamecore

extern "C" void __VornicInitializeAndRegisterDll(void** hostRecord) noexcept {
    if (hostRecord == nullptr) return;  // no record to write to
    hostRecord[GC_HOST_RECORD_REGISTRATION] = const_cast<void*>(static_cast<const void*>(gamecore::RegistrationRecord()));
    gamecore::SetPollWord(static_cast<const volatile uint32_t*>(hostRecord[GC_HOST_RECORD_POLL_WORD]));
}
