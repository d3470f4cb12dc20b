#pragma once
// A loaded module, reached exactly as an engine reaches it: through its export, its
// registration record, its module record and its exposed-type list.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "gamecore/abi.h"

namespace gchost {

class Module {
public:
    /// Loads a shared module with dlopen and calls its export. Throws std::runtime_error.
    static std::unique_ptr<Module> Load(const std::string& path);
    /// Uses an export that is linked into this process (tests).
    static std::unique_ptr<Module> FromExport(GcInitializeAndRegisterFn initialize);
    ~Module();

    /// Fills the runtime services, runs static initialisation, then the module entry
    /// with the arguments; returns the entry's result.
    int32_t Start(const std::vector<std::string>& arguments = {});
    void FillRuntimeServices();
    void RunStaticInitialization();
    int32_t RunEntry(const std::vector<std::string>& arguments);

    [[nodiscard]] uint32_t Tag() const;
    [[nodiscard]] GcModuleRecord& Record() const;
    [[nodiscard]] const void* const* Registration() const { return registration_; }
    [[nodiscard]] uint64_t Counter(std::string_view name) const;

    /// A type of the type table by full name, or null.
    [[nodiscard]] const GcTypeRecord* FindType(std::string_view fullName) const;
    /// A method of a type by its signature text (matched by CRC-32, then by text), or null.
    [[nodiscard]] const GcMethodRecord* FindMethod(std::string_view typeName, std::string_view signature) const;
    /// The entry of a method, cast to the given C function type. Throws when absent.
    template <typename Fn>
    Fn Entry(std::string_view typeName, std::string_view signature) const {
        return reinterpret_cast<Fn>(RequireMethod(typeName, signature)->entry);
    }
    /// Gives a handle back through "Release(System.Object)".
    void Release(void* handle) const;

    /// Walks the exposed-type list: each type with the entries that follow it.
    struct ListedType {
        const GcTypeRecord* type;
        std::vector<const void*> entries;
    };
    [[nodiscard]] std::vector<ListedType> ExposedList() const;

private:
    Module() = default;
    const GcMethodRecord* RequireMethod(std::string_view typeName, std::string_view signature) const;

    void* library_ = nullptr;
    void* hostRecord_[4] = {};
    uint32_t pollWord_ = 0;
    const void* const* registration_ = nullptr;
};

}  // namespace gchost
