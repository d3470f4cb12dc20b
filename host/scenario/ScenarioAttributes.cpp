/*
 * Answers two questions by a linear search through constant tables: which type an attribute is
 * read as, and which attributes hold the name of a class. Nothing here changes after the program
 * starts, so calls need no order, and the returned span and pointers stay valid for the whole run.
 * The tables are tied together: each key of the class-name table also stands in the type table as
 * a StringKey, so a change to one of them may need the same change in the other.
 */
#include "scenario/ScenarioAttributes.h"

#include <algorithm>

namespace gchost {

namespace {

// By the record that holds them.
constexpr ReadAttribute kModuleAttributes[] = {
    // event
    {0x8b0aa26b, AttributeType::StringKey}, {0x42791b7f, AttributeType::StringKey}, {0x7668d5a9, AttributeType::CollectionKey},
    {0x1de898a0, AttributeType::StringKey}, {0x6c700e8e, AttributeType::StringKey}, {0xcda0569d, AttributeType::UInt32},
    {0x90be9824, AttributeType::BlackBoardSlot}, {0x68fa001f, AttributeType::UInt32}, {0x7585f041, AttributeType::Float},
    {0x49454d07, AttributeType::Float}, {0x28cbf1c0, AttributeType::Int32}, {0xe9cc1dd3, AttributeType::Float},
    {0xa4f8ec09, AttributeType::Float}, {0x6d075c5d, AttributeType::Int32}, {0xc7eab396, AttributeType::StringKey},
    {0x8585a652, AttributeType::Float}, {0xb71e4d35, AttributeType::Float}, {0x90aece0f, AttributeType::UInt16},
    {0x88a7e3be, AttributeType::Int32}, {0x05552555, AttributeType::UInt16}, {0x6fc6516e, AttributeType::Int16},
    {0x8e4646d7, AttributeType::Int16}, {0x5839fa1a, AttributeType::CollectionKey}, {0xb38fd949, AttributeType::UInt32},
    {0xc3a9c2a4, AttributeType::UInt32}, {0xb601a336, AttributeType::Bool}, {0xf22c5177, AttributeType::Text},
    {0xc34e9643, AttributeType::CollectionKey}, {0x4e93c4e8, AttributeType::UInt32},
    // event, layout
    {0x0ebdc165, AttributeType::Int32},
    // layout, event
    {0x18c1a5e6, AttributeType::CollectionKey},
    // event, driver pool
    {0x916e0e78, AttributeType::CollectionKey},
    // layout
    {0xebcdc4ee, AttributeType::CollectionKey}, {0x9bcabfef, AttributeType::CollectionKey}, {0x7b6d296e, AttributeType::CollectionKey},
    {0xe244f26b, AttributeType::Word}, {0x785796c1, AttributeType::CollectionKey},
    // location, bounds, marker, spawn point
    {0x9f743a0e, AttributeType::Vector},
    // location, marker, spawn point
    {0x5a6a57c6, AttributeType::Float},
    // bounds
    {0xba847865, AttributeType::Float}, {0x39bf8002, AttributeType::Float},
    // driver
    {0x25afe084, AttributeType::UInt32}, {0x8a7650f8, AttributeType::Text},
    // trigger
    {0x277566f3, AttributeType::CollectionKey}, {0xc5ec47b6, AttributeType::CollectionKey}, {0x5daae9cf, AttributeType::StringKey},
    {0x10ecbe24, AttributeType::CollectionKey},
    // marker
    {0x4fa7244a, AttributeType::CollectionKey},
    // trigger, marker
    {0x5f25a445, AttributeType::Word},
    // spawn point
    {0x0a91596d, AttributeType::Float}, {0x1e5a7c9e, AttributeType::Bool}, {0x078cade4, AttributeType::Bool},
    // announcement
    {0xb1699bc3, AttributeType::Bool},
    // flasher
    {0x4a8d4b7d, AttributeType::UInt32}, {0xbf83e3bc, AttributeType::Text}, {0x6f9c488f, AttributeType::Int32},
    {0xa96fce56, AttributeType::Int32}, {0xeefc8b0e, AttributeType::Float}, {0x09ac7cf0, AttributeType::Float},
    {0x7dd78bbd, AttributeType::Bool}, {0xace8396e, AttributeType::UInt32}, {0x3e014e23, AttributeType::UInt32},
    {0x8c3e6a58, AttributeType::UInt32}, {0x1a8021d1, AttributeType::Bool},
};

// Each prefix ends in a dot, so a match stops at a namespace boundary: "GameCore.Routing." does
// not take in a name that starts "GameCore.RoutingTools.". No prefix begins another, so a class
// name matches at most one entry and the order of the entries does not matter.
constexpr ClassNameAttribute kClassNameAttributes[] = {
    {0x8b0aa26b, "flow", "GameCore.Activities.Event.Modes."},
    {0x42791b7f, "scoring method", "GameCore.Scoring."},
    {0x1de898a0, "routing method", "GameCore.Routing."},
    {0x6c700e8e, "spectate method", "GameCore.Spectate."},
    {0x5daae9cf, "script action", "GameCore.ScriptAction."},
};

}  // namespace

std::span<const ReadAttribute> ModuleAttributes() { return kModuleAttributes; }

// The first entry with the key decides, so a second entry for the same key would never be seen.
// For example, 0x0ebdc165 gives Int32 and 0x9f743a0e gives Vector.
std::optional<AttributeType> ModuleAttributeType(uint32_t key) {
    const auto* found = std::find_if(std::begin(kModuleAttributes), std::end(kModuleAttributes), [&](const ReadAttribute& a) { return a.key == key; });
    // The end pointer stands for "not found" and must not be read through, so this test comes
    // before the type is taken.
    if (found == std::end(kModuleAttributes)) return std::nullopt;
    return found->type;
}

// The result points into the constant table: the caller neither frees it nor keeps a copy.
const ClassNameAttribute* ClassNameAttributeOf(uint32_t key) {
    const auto* found =
        std::find_if(std::begin(kClassNameAttributes), std::end(kClassNameAttributes), [&](const ClassNameAttribute& a) { return a.key == key; });
    return found == std::end(kClassNameAttributes) ? nullptr : found;
}

// Only the start of the name is compared, with case: "GameCore.Routing.CircuitRoutingMethod" gives
// the routing method entry whatever follows the prefix. A match therefore tells the kind, not that
// such a class exists.
const ClassNameAttribute* ClassNameAttributeNaming(std::string_view className) {
    const auto* found = std::find_if(std::begin(kClassNameAttributes), std::end(kClassNameAttributes),
                                     [&](const ClassNameAttribute& a) { return className.starts_with(a.prefix); });
    return found == std::end(kClassNameAttributes) ? nullptr : found;
}

}  // namespace gchost
