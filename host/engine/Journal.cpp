/*
 * Builds the table of engine functions from the .def list and keeps the log of calls made through
 * it. A lookup by name hands out a journaling wrapper, not the function itself; while the journal
 * is enabled, the wrapper calls Record, which turns the function's number back into a name and
 * appends the entry.
 */
#include "engine/Journal.h"

#include <unordered_map>

#include "engine/EngineFunctions.h"

namespace gchost {

// Constant initialisation makes the journal usable even by code that runs during static start-up.
constinit Journal detail::g_journal;

std::vector<JournalEntry> Journal::Matching(std::string_view text) const {
    std::vector<JournalEntry> found;
    for (const auto& entry : entries)
        if (entry.name.find(text) != std::string::npos) found.push_back(entry);
    return found;
}

namespace {

constexpr std::string_view kPrefix = "_Vornic_expose___";

const EngineFunctionInfo kFunctions[] = {
#define GC_ENGINE_FUNCTION(number, cls, member, ret, params)                    \
    {"_Vornic_expose___" #cls "__" #member "__" #number, number,                 \
     reinterpret_cast<void*>(&detail::Journaled<&engine::cls##__##member##__##number, number>::Call)},
#define GC_ENGINE_RELEASE(number, cls) \
    {"_Vornic_expose___" #cls "__" #number, number, reinterpret_cast<void*>(&detail::Journaled<&engine::cls##__##number, number>::Call)},
#include "gamecore/engine_functions.def"
};

const std::unordered_map<std::string_view, const EngineFunctionInfo*>& ByName() {
    // Built on first use. The keys are views of the string literals in the table, so they stay
    // valid for the whole run.
    static const auto map = [] {
        std::unordered_map<std::string_view, const EngineFunctionInfo*> m;
        for (const auto& f : kFunctions) m.emplace(f.name, &f);
        return m;
    }();
    return map;
}

const EngineFunctionInfo* ByNumber(int number) {
    static const auto map = [] {
        std::unordered_map<int, const EngineFunctionInfo*> m;
        for (const auto& f : kFunctions) m.emplace(f.number, &f);
        return m;
    }();
    auto it = map.find(number);
    return it == map.end() ? nullptr : it->second;
}

}  // namespace

std::span<const EngineFunctionInfo> EngineFunctions() { return kFunctions; }

void* FindEngineFunction(std::string_view name) {
    auto it = ByName().find(name);
    return it == ByName().end() ? nullptr : it->second->entry;
}

void detail::Record(int number, std::string arguments, std::string result) {
    const EngineFunctionInfo* info = ByNumber(number);
    // Cuts the fixed prefix, leaving names such as GameCore__Grid__67. A number not in the table
    // is logged as its digits.
    std::string name = info ? std::string(info->name).substr(kPrefix.size()) : std::to_string(number);
    TheJournal().entries.push_back({std::move(name), std::move(arguments), std::move(result)});
}

}  // namespace gchost
