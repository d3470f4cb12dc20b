#include "scenario/ScenarioReferences.h"

#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "scenario/ScenarioFields.h"

namespace gchost {

namespace {

using nlohmann::json;
using namespace scenario;

/// A key as the file writes it: a name or a hexadecimal text as it stands, a number in digits.
std::string Written(const json& key) { return key.is_string() ? key.get<std::string>() : key.dump(); }

/// The section of the document when it is present.
const json* Section(const json& document, const char* name) {
    auto it = document.find(name);
    return it == document.end() ? nullptr : &*it;
}

/// Fails when `key` was seen before in the section; notes the item that has it otherwise.
template <typename Key>
void Once(std::map<Key, std::string>& seen, const Key& key, const std::string& item, const std::string& where, const std::string& shown,
          const char* what) {
    auto [it, added] = seen.emplace(key, item);
    if (!added) Fail(where, shown + " is also the " + what + " of " + it->second);
}

class References {
public:
    explicit References(const json& document) {
        if (const json* records = Section(document, "records")) {
            for (size_t i = 0; i < records->size(); ++i) {
                const json& key = (*records)[i]["key"];
                records_.emplace(Key(key, Item("records", i) + ".key"), Written(key));
                recordNames_.push_back(Written(key));
            }
        }
        if (const json* vehicles = Section(document, "vehicles")) cars_ = static_cast<int64_t>(vehicles->size());
    }

    /// The car a driver drives: a world id of the scenario's cars, 1 to their number.
    void Car(const json& holder, const std::string& where) const {
        auto it = holder.find("car");
        if (it == holder.end()) return;
        const std::string at = where + ".car";
        const int64_t car = Integer(*it, 1, INT32_MAX, at);
        if (car <= cars_) return;
        Fail(at, "no car " + std::to_string(car) + " in \"vehicles\"" +
                     (cars_ == 0   ? std::string(" (it defines none)")
                      : cars_ == 1 ? std::string(" (it defines car 1); the nearest defined is car 1")
                                   : " (it defines cars 1 to " + std::to_string(cars_) + "); the nearest defined is car " + std::to_string(cars_)));
    }

    /// A key that names a record of the scenario.
    void Record(const json& key, const std::string& where) const {
        if (records_.contains(Key(key, where))) return;
        const std::string nearest = Nearest(Written(key), recordNames_);
        Fail(where, "no record " + Shown(key) + " in \"records\"" +
                        (nearest.empty() ? std::string(" (it defines none)") : "; the nearest defined is " + Shown(json(nearest))));
    }

private:
    std::map<uint32_t, std::string> records_;
    std::vector<std::string> recordNames_;
    int64_t cars_ = 0;
};

}  // namespace

void CheckScenarioReferences(const json& document) {
    if (!document.is_object()) return;
    const References references(document);

    if (const json* entrants = Section(document, "entrants")) {
        std::map<int64_t, std::string> personas;
        for (size_t i = 0; i < entrants->size(); ++i) {
            const json& entrant = (*entrants)[i];
            const std::string where = Item("entrants", i);
            auto persona = entrant.find("personaId");
            if (persona == entrant.end()) {
                Once<int64_t>(personas, 0, where, where, "persona id 0 (the default)", "persona id");
            } else {
                const std::string at = where + ".personaId";
                Once(personas, Integer(*persona, kPersonaMin, kPersonaMax, at), where, at, Shown(*persona), "persona id");
            }
            references.Car(entrant, where);
        }
    }
    // Triggers and event definitions each name a record by key, once per list.
    for (const char* list : {"triggers", "eventDefinitions"}) {
        const json* items = Section(document, list);
        if (items == nullptr) continue;
        std::map<uint32_t, std::string> keys;
        for (size_t i = 0; i < items->size(); ++i) {
            const std::string item = Item(list, i), at = item + ".key";
            const json& key = (*items)[i]["key"];
            Once(keys, Key(key, at), item, at, Shown(key), "key");
            references.Record(key, at);
        }
    }
    if (const json* script = Section(document, "script")) {
        for (size_t i = 0; i < script->size(); ++i) {
            const json& action = (*script)[i];
            const std::string where = Item("script", i);
            if (action.contains("join")) {
                references.Car(action, where);
                if (auto driver = action.find("driver"); driver != action.end()) references.Record(*driver, where + ".driver");
            }
            if (auto key = action.find("eventKey"); key != action.end()) references.Record(*key, where + ".eventKey");
        }
    }
}

}  // namespace gchost
