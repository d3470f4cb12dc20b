#pragma once
// The universal object type and the naming every class of the module shares.

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>

namespace gamecore {

/// Root of every class with reference semantics ("System.Object"). Objects are held by
/// std::shared_ptr; a null reference is an empty pointer. Interfaces are plain abstract
/// classes beside it, so type tests are dynamic casts.
class Object : public std::enable_shared_from_this<Object> {
public:
    static constexpr const char kFullName[] = "System.Object";
    Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object() = default;

    /// The class's full name: dotted namespaces, nested types with '+', generics as Name<Arg>.
    [[nodiscard]] virtual const char* FullTypeName() const { return kFullName; }
    /// Default text of an object: its full type name.
    [[nodiscard]] virtual std::string ToString() const { return FullTypeName(); }
    /// The object's text when the object keeps it (a workflow element keeps its own), so
    /// that the trace need not make it again; an empty view otherwise.
    [[nodiscard]] virtual std::string_view KeptText() const { return {}; }

    /// A shared reference to this object, as its own class.
    template <typename T>
    [[nodiscard]] std::shared_ptr<T> SharedAs() {
        return std::static_pointer_cast<T>(shared_from_this());
    }
};

using ObjectPtr = std::shared_ptr<Object>;

/// The object's text, or its class's full name when the text cannot be made (a text read
/// from the engine, whose call failed): for what must go on whatever fails, such as the
/// name of a give-back kept to be tried again.
[[nodiscard]] inline std::string TextOrName(const Object& object) {
    try {
        return object.ToString();
    } catch (...) {
        return object.FullTypeName();
    }
}

/// Type test (`is`/`as`): the object as T, or null when it is null or of another kind. An
/// object of exactly class T is recognised without a search of the class hierarchy, and for
/// a final class T that is the whole test.
template <typename T, typename U>
[[nodiscard]] std::shared_ptr<T> As(const std::shared_ptr<U>& object) {
    if (!object) return nullptr;
    if constexpr (std::is_base_of_v<U, T> && std::is_polymorphic_v<U>) {
        if (typeid(*object) == typeid(T)) return std::static_pointer_cast<T>(object);
        if constexpr (std::is_final_v<T>) return nullptr;
    }
    return std::dynamic_pointer_cast<T>(object);
}

}  // namespace gamecore

/// Declares a class's full name. Put it in the public section of every class that the
/// host, the activator or the trace names.
#define GC_CLASS_NAME(name)                                                      \
    static constexpr const char kFullName[] = name;                              \
    [[nodiscard]] const char* FullTypeName() const override { return kFullName; }

/// The full name of an interface or another class that is not an Object.
#define GC_INTERFACE_NAME(name) static constexpr const char kFullName[] = name;
