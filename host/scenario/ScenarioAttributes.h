#pragma once
// The attributes the module reads from the records of a scenario, each with the one type it
// reads it as (docs/scenarios.md, "Records the module reads", whose table a test holds this
// one to). An attribute of another type would be read as something it is not (a string
// key's storage taken for a record key, a number for a word record), so the loader refuses
// it; and the attributes that name a class the module makes by name, with the kind of class
// each names.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "world/AttributeDatabase.h"

namespace gchost {

/// An attribute the module reads, and the type it reads it as.
struct ReadAttribute {
    uint32_t key;
    AttributeType type;
};

/// Every attribute the module reads.
std::span<const ReadAttribute> ModuleAttributes();
/// The type the module reads the attribute as; nothing for an attribute it does not read.
std::optional<AttributeType> ModuleAttributeType(uint32_t key);

/// An attribute whose value names a class the module makes by name: an event's flow,
/// scoring, routing and spectate method, a script trigger's action. Every class of a kind
/// has its full name in the kind's namespace.
struct ClassNameAttribute {
    uint32_t key;
    std::string_view kind;    // "flow", "scoring method", ...
    std::string_view prefix;  // the kind's namespace: "GameCore.Activities.Event.Modes.", ...
};

/// The class-name attribute of that key, or null.
const ClassNameAttribute* ClassNameAttributeOf(uint32_t key);
/// The class-name attribute whose kind's namespace holds the class name, or null.
const ClassNameAttribute* ClassNameAttributeNaming(std::string_view className);

}  // namespace gchost
