/*
 * Brings a module up through one exported function and reaches everything else through the records
 * it hands over. The export receives a host record and writes the address of its registration
 * record into it; the tag, the module record, the entry and the exposed-type list are all read
 * from there. Start then fills the service table, runs static initialisation and calls the entry,
 * in that order. The lookups scan the module's own tables in place, so the pointers they return
 * belong to the module.
 */
#include "runtime/Module.h"

#include <dlfcn.h>

#include <cstring>
#include <stdexcept>
#include <unordered_set>

#include "runtime/Runtime.h"

namespace gchost {

std::unique_ptr<Module> Module::Load(const std::string& path) {
    // RTLD_NOW resolves the module's function symbols here, so an unresolved one fails the load
    // and not a later call. RTLD_LOCAL keeps its symbols out of the lookup for libraries loaded
    // afterwards.
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) throw std::runtime_error("cannot load module " + path + ": " + dlerror());
    auto initialize = reinterpret_cast<GcInitializeAndRegisterFn>(dlsym(library, GC_EXPORT_NAME));
    if (initialize == nullptr) {
        dlclose(library);
        throw std::runtime_error("module " + path + " has no " GC_EXPORT_NAME);
    }
    auto module = FromExport(initialize);
    module->library_ = library;
    return module;
}

std::unique_ptr<Module> Module::FromExport(GcInitializeAndRegisterFn initialize) {
    // The constructor is private, so std::make_unique cannot reach it. The object lives on the
    // heap because the next line hands out the address of its pollWord_, which must not move.
    std::unique_ptr<Module> module(new Module());
    module->hostRecord_[GC_HOST_RECORD_POLL_WORD] = &module->pollWord_;
    initialize(module->hostRecord_);
    module->registration_ = static_cast<const void* const*>(module->hostRecord_[GC_HOST_RECORD_REGISTRATION]);
    if (module->registration_ == nullptr) throw std::runtime_error("module wrote no registration record");
    // The tag is checked before Record() is used, since the module record is reached through
    // another slot of the same registration.
    if (module->Tag() != GC_REGISTRATION_TAG) throw std::runtime_error("module registration tag does not match");
    if (module->Record().format != GC_MODULE_FORMAT) throw std::runtime_error("module record format is not supported");
    return module;
}

Module::~Module() {
    // The module stays mapped: objects it made may still be referenced by the process.
}

uint32_t Module::Tag() const { return *static_cast<const uint32_t*>(registration_[GC_REGISTRATION_TAG_ADDRESS]); }

// The registration's words are const, but the record behind this one is written to:
// FillRuntimeServices stores into its service table.
GcModuleRecord& Module::Record() const {
    return *static_cast<GcModuleRecord*>(const_cast<void*>(registration_[GC_REGISTRATION_MODULE]));
}

// Has to come before static initialisation, which already calls back into the host.
void Module::FillRuntimeServices() {
    void** services = Record().runtimeServices;
    services[GC_SERVICE_RESOLVE] = reinterpret_cast<void*>(&Resolve);
    services[GC_SERVICE_LEAVE_MODULE] = reinterpret_cast<void*>(&LeaveModule);
    services[GC_SERVICE_ENTER_MODULE] = reinterpret_cast<void*>(&EnterModule);
}

void Module::RunStaticInitialization() { Record().staticInit(); }

int32_t Module::RunEntry(const std::vector<std::string>& arguments) {
    // The pointers borrow the strings in `arguments`, so they hold for the duration of the call.
    // No null ends the array; the module gets the count.
    std::vector<const char*> argv;
    for (const auto& a : arguments) argv.push_back(a.c_str());
    auto entry = reinterpret_cast<GcModuleEntry>(const_cast<void*>(registration_[GC_REGISTRATION_ENTRY]));
    return entry(static_cast<int32_t>(argv.size()), argv.data());
}

int32_t Module::Start(const std::vector<std::string>& arguments) {
    FillRuntimeServices();
    RunStaticInitialization();
    return RunEntry(arguments);
}

uint64_t Module::Counter(std::string_view name) const {
    const GcModuleRecord& record = Record();
    for (int i = 0; i < GC_COUNTER_COUNT; ++i)
        if (name == record.counterNames[i]) return record.counters[i];
    // An unknown name throws, so a misspelt counter cannot pass for one that stands at 0.
    throw std::runtime_error("no counter " + std::string(name));
}

const GcTypeRecord* Module::FindType(std::string_view fullName) const {
    const GcModuleRecord& record = Record();
    for (uintptr_t i = 0; i < record.typeCount; ++i)
        if (fullName == record.typeTable[i]->fullName) return record.typeTable[i];
    return nullptr;
}

const GcMethodRecord* Module::FindMethod(std::string_view typeName, std::string_view signature) const {
    const GcTypeRecord* type = FindType(typeName);
    if (type == nullptr) return nullptr;
    const uint32_t hash = Crc32(signature);
    for (uint32_t i = 0; i < type->methodCount; ++i) {
        const GcMethodRecord& method = type->methods[i];
        // Two signatures can share a CRC-32, so the text decides; the hash spares the text
        // comparison where it differs.
        if (method.hash == hash && signature == method.signature) return &method;
    }
    return nullptr;
}

const GcMethodRecord* Module::RequireMethod(std::string_view typeName, std::string_view signature) const {
    const GcMethodRecord* method = FindMethod(typeName, signature);
    if (method == nullptr) throw std::runtime_error("module has no method " + std::string(typeName) + "." + std::string(signature));
    return method;
}

void Module::Release(void* handle) const {
    if (handle == nullptr) return;
    // The method is looked up by name on each call, and a module without it makes this throw.
    Entry<void (*)(void*)>("System.Object", "Release(System.Object)")(handle);
}

std::vector<Module::ListedType> Module::ExposedList() const {
    const GcModuleRecord& record = Record();
    std::unordered_set<const void*> types;
    for (uintptr_t i = 0; i < record.typeCount; ++i) types.insert(record.typeTable[i]);
    std::vector<ListedType> list;
    // The list is a run of words ended by null. A word is a type when its address is in the type
    // table, otherwise an entry of the type before it: T1, a, b, T2, null gives T1 with a and b,
    // then T2 with no entries.
    for (const void* const* word = registration_ + GC_REGISTRATION_TYPES; *word != nullptr; ++word) {
        if (types.count(*word)) list.push_back({static_cast<const GcTypeRecord*>(*word), {}});
        else if (!list.empty()) list.back().entries.push_back(*word);
        else throw std::runtime_error("exposed-type list does not start with a type record");
    }
    return list;
}

}  // namespace gchost
