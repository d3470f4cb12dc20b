#pragma once
// GameCore.Activator: the module's factory. A registry (in the module state) maps a 32-bit
// type id, the engine's hash of a class's full name, to a construct handler. The creation
// operations look an id up and hand the result back as the kind of object the caller
// asked for, or null.
//
// Every class is registered together with the kinds of object it may be built as (its own
// class and the bases a caller asks for: GameCore::Message, GameCore::Workflow::Mode, ...).
// A creation tests the requested kind against them BEFORE the handler runs, so an id that
// comes from the network or from data never runs the constructor of another kind of class.

#include <cstdint>
#include <memory>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "core/BinaryReader.h"
#include "core/Errors.h"
#include "core/Object.h"
#include "core/Text.h"

namespace GameCore {

class Message;
namespace Workflow {
class WorkflowElement;
}

class Activator {
public:
    static constexpr const char kFullName[] = "GameCore.Activator";

    /// GameCore.Activator+ConstructHandler: builds a new object from a reader, which may be
    /// absent (null). A static function with no state.
    using ConstructHandler = gamecore::ObjectPtr (*)(gamecore::BinaryReader* reader);

    /// Identifies one kind of object a caller may ask for.
    using KindTag = const void*;
    template <typename K>
    static KindTag KindOf() {
        return &kKindTag<std::remove_cv_t<K>>;
    }

    struct Entry {
        ConstructHandler handler;
        std::vector<KindTag> kinds;  // the kinds the class may be built as
        [[nodiscard]] bool Is(KindTag kind) const;
    };

    /// Registers T under the hash of T::kFullName, buildable as T and as each of Kinds
    /// (each a base class or interface of T). The first registration of an id wins.
    template <typename T, typename... Kinds>
    static void Register(ConstructHandler handler) {
        static_assert((std::is_base_of_v<Kinds, T> && ...), "a class is registered only with kinds it derives from");
        Register(gamecore::NullableString(T::kFullName), handler, {KindOf<T>(), KindOf<Kinds>()...});
    }
    /// Registers under the hash of a full name. A class registered with no kinds is never built.
    static void Register(const gamecore::NullableString& fullName, ConstructHandler handler, std::vector<KindTag> kinds = {});
    /// Adds the entry unless the id is already registered (later registrations are ignored).
    static void Register(uint32_t id, ConstructHandler handler, std::vector<KindTag> kinds = {});

    /// Runs the id's handler with the reader and returns the result as a T; null when the id
    /// is not registered, when the class was not registered as a T (the handler does not
    /// run and nothing is read), or when the handler built nothing of kind T. A handler's
    /// error reaches the caller.
    template <typename T>
    static std::shared_ptr<T> CreateInstance(uint32_t id, gamecore::BinaryReader* reader) {
        const Entry* entry = Find(id);
        if (entry == nullptr || !entry->Is(KindOf<T>())) return nullptr;
        return std::dynamic_pointer_cast<T>(entry->handler(reader));
    }
    /// The same with no reader.
    template <typename T>
    static std::shared_ptr<T> CreateInstance(uint32_t id) {
        return CreateInstance<T>(id, nullptr);
    }
    /// A workflow element from its full type name, with no reader: CreateInstance<T> with
    /// T = GameCore::Workflow::WorkflowElement and the id Hash32(typeName). A template so
    /// that it compiles before that class exists: callers include the workflow element's
    /// header and call `Activator::CreateInstance(name)` (T defaults to WorkflowElement);
    /// the workflow element classes register with `Register<C, Workflow::WorkflowElement>`
    /// (and their other kinds, such as Workflow::Mode).
    template <typename T = Workflow::WorkflowElement>
    static std::shared_ptr<T> CreateInstance(const gamecore::NullableString& typeName) {
        return CreateInstance<T>(HashName(typeName));
    }
    /// A message from a received record: the reader stands at the payload's first byte.
    static std::shared_ptr<Message> CreateMessage(uint32_t kind, gamecore::BinaryReader* reader);

    /// The entry of an id, or null.
    static const Entry* Find(uint32_t id);

private:
    template <typename K>
    static constexpr char kKindTag = 0;
    static uint32_t HashName(const gamecore::NullableString& name);
};

/// The activator's registry, in the module state.
struct ActivatorState {
    std::unordered_map<uint32_t, Activator::Entry> registry;
};

}  // namespace GameCore
