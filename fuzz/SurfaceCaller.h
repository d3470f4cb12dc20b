#pragma once
// Calls any entry of the module's exposed-type list by its signature text, as a host that
// knows only the table does: the parameter types are read from the text, the arguments
// are placed by the System V x86-64 convention (integers, flags, texts and handles in the
// integer registers in order, Single and Double in the vector registers in order), and the
// answer is read from the integer register. The table does not say what a method answers:
// the integer register is a handle only where the caller can tell (see SurfaceRun.h).

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "gamecore/abi.h"
#include "runtime/Module.h"

// The call through an entry's address does not match a declared function type, by design.
#if defined(__clang__)
#define GC_NO_SANITIZE_FUNCTION [[clang::no_sanitize("function")]]
#else
#define GC_NO_SANITIZE_FUNCTION
#endif

namespace gcfuzz {

/// How a parameter crosses.
enum class Crossing { Boolean, SByte, Byte, Int16, UInt16, Int32, UInt32, Int64, UInt64, Single, Double, Text, Object, Enumeration };

struct Parameter {
    Crossing crossing = Crossing::Int32;
    std::string typeName;            // as the signature writes it
    const GcTypeRecord* type = nullptr;  // the listed class or interface, for objects
    bool unlisted = false;               // an object of a class the table does not list (by typeName)
};

/// One callable row of the exposed-type list.
struct Row {
    const GcTypeRecord* type = nullptr;  // the type that lists it
    const GcMethodRecord* method = nullptr;
    std::vector<Parameter> parameters;
    bool isStatic = false, isConstructor = false;
    size_t integerWords = 0, vectorWords = 0;  // registers the call takes, the object's handle included
    [[nodiscard]] std::string Name() const { return std::string(type->fullName) + "." + method->signature; }
};

/// The most words of each kind a call may take: every one goes in a register.
inline constexpr size_t kIntegerRegisters = 6, kVectorRegisters = 8;

/// Every row of the exposed-type list whose arguments all fit the registers, in list order;
/// the types are found by comparing names with the type table. A parameter named by one of
/// `unlistedClasses` (classes of the module that the table does not list) crosses as an
/// object; any other name the table does not list, as an enumeration's integer.
inline std::vector<Row> ReadRows(const gchost::Module& module, const std::vector<std::string_view>& unlistedClasses) {
    const GcModuleRecord& record = module.Record();
    auto findType = [&](std::string_view name) -> const GcTypeRecord* {
        for (uint32_t i = 0; i < record.typeCount; ++i)
            if (name == record.typeTable[i]->fullName) return record.typeTable[i];
        return nullptr;
    };
    // Enumerations and interfaces are listed with no base and (but for one interface) no
    // methods; an interface's name is "I" and a capital.
    auto isEnumeration = [&](const GcTypeRecord* type) {
        if (type->base != nullptr || type->methodCount != 0 || std::string_view(type->fullName) == "System.Object") return false;
        const std::string_view name = type->fullName;
        const size_t dot = name.find_last_of(".+");
        const std::string_view last = dot == std::string_view::npos ? name : name.substr(dot + 1);
        return !(last.size() > 1 && last[0] == 'I' && last[1] >= 'A' && last[1] <= 'Z');
    };
    static const std::pair<std::string_view, Crossing> kPlain[] = {
        {"Boolean", Crossing::Boolean}, {"SByte", Crossing::SByte},   {"Byte", Crossing::Byte},     {"Int16", Crossing::Int16},
        {"UInt16", Crossing::UInt16},   {"Int32", Crossing::Int32},   {"UInt32", Crossing::UInt32}, {"Int64", Crossing::Int64},
        {"UInt64", Crossing::UInt64},   {"Single", Crossing::Single}, {"Double", Crossing::Double}, {"String", Crossing::Text}};
    std::vector<Row> rows;
    for (const gchost::Module::ListedType& listed : module.ExposedList()) {
        for (const void* entry : listed.entries) {
            const GcMethodRecord* method = nullptr;
            for (uint32_t i = 0; i < listed.type->methodCount && method == nullptr; ++i)
                if (listed.type->methods[i].entry == entry) method = &listed.type->methods[i];
            if (method == nullptr || method->signature == nullptr) continue;
            Row row;
            row.type = listed.type;
            row.method = method;
            row.isStatic = (method->flags & GC_METHOD_STATIC) != 0;
            row.isConstructor = (method->flags & GC_METHOD_CONSTRUCTOR) != 0;
            row.integerWords = row.isStatic || row.isConstructor ? 0 : 1;
            const std::string_view text = method->signature;
            const size_t open = text.find('('), close = text.rfind(')');
            if (open == std::string_view::npos || close == std::string_view::npos || close < open) continue;
            std::string_view list = text.substr(open + 1, close - open - 1);
            while (!list.empty()) {
                const size_t comma = list.find(',');
                const std::string_view name = list.substr(0, comma);
                Parameter parameter;
                parameter.typeName = std::string(name);
                bool plain = false;
                for (const auto& [plainName, crossing] : kPlain)
                    if (name == plainName) {
                        parameter.crossing = crossing;
                        plain = true;
                    }
                if (!plain) {
                    parameter.type = findType(name);
                    for (const std::string_view unlisted : unlistedClasses) parameter.unlisted = parameter.unlisted || name == unlisted;
                    // Any other name the table does not list, or an enumeration's, crosses as its integer.
                    const bool object = parameter.type != nullptr ? !isEnumeration(parameter.type) : parameter.unlisted;
                    parameter.crossing = object ? Crossing::Object : Crossing::Enumeration;
                }
                const bool vector = parameter.crossing == Crossing::Single || parameter.crossing == Crossing::Double;
                ++(vector ? row.vectorWords : row.integerWords);
                row.parameters.push_back(std::move(parameter));
                if (comma == std::string_view::npos) break;
                list.remove_prefix(comma + 1);
            }
            if (row.integerWords <= kIntegerRegisters && row.vectorWords <= kVectorRegisters) rows.push_back(std::move(row));
        }
    }
    return rows;
}

/// One argument in its binary form: an integer word (sign- or zero-extended from its width as
/// the convention wants) or the bits of a vector word.
struct Argument {
    uint64_t word = 0;
    bool vector = false;
};

/// The word of an integer value of the parameter's width, extended as a caller extends it.
inline uint64_t IntegerWord(Crossing crossing, uint64_t value) {
    switch (crossing) {
        case Crossing::Boolean:
        case Crossing::Byte: return static_cast<uint8_t>(value);
        case Crossing::SByte: return static_cast<uint64_t>(static_cast<int64_t>(static_cast<int8_t>(value)));
        case Crossing::Int16: return static_cast<uint64_t>(static_cast<int64_t>(static_cast<int16_t>(value)));
        case Crossing::UInt16: return static_cast<uint16_t>(value);
        case Crossing::Int32:
        case Crossing::Enumeration: return static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(value)));
        case Crossing::UInt32: return static_cast<uint32_t>(value);
        default: return value;
    }
}
inline Argument SingleArgument(float value) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return {bits, true};
}
inline Argument DoubleArgument(double value) {
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return {bits, true};
}

/// Calls the entry with the arguments (the object's handle first for an instance method)
/// and answers the integer register. The entry's own C type is not known here, so the call
/// is made through one wide type that places every word where the entry reads it.
GC_NO_SANITIZE_FUNCTION inline uint64_t CallEntry(const void* entry, const std::vector<Argument>& arguments) {
    uint64_t integers[kIntegerRegisters] = {};
    double vectors[kVectorRegisters] = {};
    size_t nextInteger = 0, nextVector = 0;
    for (const Argument& argument : arguments) {
        if (argument.vector) {
            if (nextVector < kVectorRegisters) std::memcpy(&vectors[nextVector++], &argument.word, sizeof(double));
        } else if (nextInteger < kIntegerRegisters) {
            integers[nextInteger++] = argument.word;
        }
    }
    using Wide = uint64_t (*)(uint64_t, uint64_t, uint64_t, uint64_t, uint64_t, uint64_t, double, double, double, double, double, double,
                              double, double);
    auto call = reinterpret_cast<Wide>(const_cast<void*>(entry));
    return call(integers[0], integers[1], integers[2], integers[3], integers[4], integers[5], vectors[0], vectors[1], vectors[2], vectors[3],
                vectors[4], vectors[5], vectors[6], vectors[7]);
}

}  // namespace gcfuzz
