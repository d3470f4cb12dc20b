#include "scenario/ScenarioConsistency.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <numeric>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "runtime/HostApp.h"
#include "runtime/RunAccount.h"
#include "scenario/ScenarioFields.h"
#include "scenario/ScenarioReferences.h"
#include "world/World.h"

namespace gchost {

// A namespace of its own: the sources are compiled in batches, where another file's
// file-local names would meet these.
namespace consistency {
namespace {

using nlohmann::json;
using namespace scenario;

constexpr uint32_t kFlow = 0x8b0aa26b;
constexpr uint32_t kLayout = 0x7668d5a9;
constexpr uint32_t kRouting = 0x1de898a0;
constexpr uint32_t kLaps = 0x0ebdc165;
constexpr uint32_t kLocators = 0x785796c1;
constexpr std::string_view kCircuit = "GameCore.Routing.CircuitRoutingMethod";
constexpr std::string_view kPointToPoint = "GameCore.Routing.P2PRoutingMethod";
constexpr std::string_view kMeetingPlace = "GameCore.Activities.Event.Modes.BasicMeetingPlaceFlow";
constexpr std::string_view kPursuitFlow = "GameCore.Activities.Event.Modes.BasicPursuitFlow";

/// The records of the document, each with its place in it.
class Records {
public:
    Records(const json& document, std::span<HostRecord* const> loaded) : loaded_(loaded) {
        if (auto it = document.find("records"); it != document.end()) section_ = &*it;
    }

    [[nodiscard]] std::span<HostRecord* const> All() const { return loaded_; }

    /// "records[i]"; empty for a record of a document loaded before.
    [[nodiscard]] std::string Place(const HostRecord& record) const {
        const auto at = std::find(loaded_.begin(), loaded_.end(), &record);
        return at == loaded_.end() ? std::string() : Item("records", static_cast<size_t>(at - loaded_.begin()));
    }

    /// The record by its name and place: "\"events.mini\" (records[0])".
    [[nodiscard]] std::string Named(const HostRecord& record) const {
        const std::string name = record.name.empty() ? HexKey(record.collectionKey) : Shown(json(record.name));
        const std::string place = Place(record);
        return place.empty() ? name : name + " (" + place + ")";
    }

    /// The place of the attribute the record has or takes from a parent:
    /// "records[i].attributes[j]"; the record's own place when no record of the document holds it.
    [[nodiscard]] std::string AttributePlace(HostRecord& record, uint32_t key) const {
        HostRecord* holder = TheWorld().attributes.Holder(record, key);
        const auto at = std::find(loaded_.begin(), loaded_.end(), holder);
        if (holder == nullptr || at == loaded_.end() || section_ == nullptr) return Place(record);
        const std::string place = Item("records", static_cast<size_t>(at - loaded_.begin()));
        const json& written = section_->at(static_cast<size_t>(at - loaded_.begin()));
        if (auto attributes = written.find("attributes"); attributes != written.end())
            for (size_t a = 0; a < attributes->size(); ++a)
                if (Key(attributes->at(a).at("key"), "") == key) return Item(place + ".attributes", a);
        return place;
    }

private:
    std::span<HostRecord* const> loaded_;
    const json* section_ = nullptr;
};

/// The attribute of that type the record has or inherits, with at least one element; else null.
HostAttribute* Value(HostRecord& record, uint32_t key, AttributeType type) {
    HostAttribute* attribute = TheWorld().attributes.Lookup(record, key);
    return attribute != nullptr && attribute->type == type && attribute->Length() > 0 ? attribute : nullptr;
}

/// The class name a string-key attribute gives; empty when the record has none.
std::string ClassName(HostRecord& record, uint32_t key) {
    HostAttribute* attribute = Value(record, key, AttributeType::StringKey);
    return attribute != nullptr ? static_cast<const HostStringKey*>(attribute->values.front())->text : std::string();
}

std::optional<int32_t> Laps(HostRecord& record) {
    HostAttribute* attribute = Value(record, kLaps, AttributeType::Int32);
    if (attribute == nullptr) return std::nullopt;
    int32_t laps = 0;
    std::memcpy(&laps, attribute->cells.front().bytes.data(), sizeof laps);
    return laps;
}

/// Why a lap count below one is refused: the module's results would not say what it races.
constexpr const char* kLapsAtLeastOne =
    "a lap count is 1 or more: the module races one lap for any count below one, while its results give the count";

/// An event's laps, routing, layout laps and locators agree (its layout the record the module
/// reads under the key it names).
void CheckEvent(const Records& records, HostRecord& event) {
    const std::optional<int32_t> laps = Laps(event);
    if (laps && ClassName(event, kRouting) == kPointToPoint) {
        Fail(records.AttributePlace(event, kLaps),
             "the event " + records.Named(event) + " has laps (0x0ebdc165) but is routed point to point (" + std::string(kPointToPoint) +
                 "), which runs its route once; to run laps, route it as a circuit (0x1de898a0: \"" + std::string(kCircuit) +
                 "\"), else leave the laps out");
    }
    if (laps && *laps < 1)
        Fail(records.AttributePlace(event, kLaps),
             "the event " + records.Named(event) + " has " + std::to_string(*laps) + " laps (0x0ebdc165); " + kLapsAtLeastOne);
    HostAttribute* layoutKey = Value(event, kLayout, AttributeType::CollectionKey);
    HostRecord* layout = layoutKey != nullptr ? RecordTheModuleReads(static_cast<const HostCollectionKey*>(layoutKey->values.front())->key) : nullptr;
    // None when the module reads no record under the key (the references find a record of any
    // class under it); an event without a layout is refused as it is made.
    if (layout == nullptr) return;
    if (const std::optional<int32_t> closed = Laps(*layout); closed && *closed < 1)
        Fail(records.AttributePlace(*layout, kLaps), "the layout " + records.Named(*layout) + " of the event " + records.Named(event) + " has " +
                                                         std::to_string(*closed) + " laps (0x0ebdc165); " + kLapsAtLeastOne);
    if (const std::optional<int32_t> closed = Laps(*layout); closed && *closed > 0 && !laps) {
        Fail(records.AttributePlace(*layout, kLaps),
             "the layout " + records.Named(*layout) + " has laps (0x0ebdc165) but its event " + records.Named(event) +
                 " has none: the layout's laps close the host's route, so the cars drive on around it, while the module counts the "
                 "event's laps and ends the race after one; give the event the lap count too, or leave the layout's out");
    }
    if (!laps && ClassName(event, kRouting) == kCircuit)
        Fail(records.AttributePlace(event, kRouting),
             "the event " + records.Named(event) + " is routed as a circuit (" + std::string(kCircuit) +
                 ") but has no laps (0x0ebdc165): the module races one lap while its results give 0; give it a lap count of 1 or more");
    if (ClassName(event, kFlow) == kMeetingPlace && Value(*layout, kLocators, AttributeType::CollectionKey) == nullptr) {
        Fail(records.AttributePlace(*layout, kLocators),
             "the meeting place " + records.Named(event) + " is held on the layout " + records.Named(*layout) +
                 ", which lists no locators (0x785796c1): the module places each entrant at a locator, so it would place no one; "
                 "list the locator records on the layout: {\"key\": \"0x785796c1\", \"type\": \"key\", \"values\": [...]}");
    }
}

/// The module's flows, each with the scoring method it goes with.
constexpr std::pair<std::string_view, std::string_view> kFlowScoring[] = {
    {"GameCore.Activities.Event.Modes.BasicEventFlow", "GameCore.Scoring.RouteScoringMethod"},
    {kMeetingPlace, "GameCore.Scoring.NullScoringMethod"},
    {"GameCore.Activities.Event.Modes.BasicPursuitFlow", "GameCore.Scoring.PursuitScoringMethod"},
    {"GameCore.Activities.Event.Modes.TeamEscapeFlow", "GameCore.Scoring.TeamEscapeScoringMethod"},
};

/// An event's flow has the scoring method it goes with (a race scored by none would run until
/// the run's frames run out), and every checkpoint and the finish of a routed event's layout
/// is a gameplay trigger (the module hears of a car there only through its trigger).
void CheckScoringAndCheckpoints(const Records& records, HostRecord& event) {
    constexpr uint32_t kScoring = 0x42791b7f, kCheckpoints = 0x18c1a5e6, kFinish = 0x9bcabfef;
    const std::string flow = ClassName(event, kFlow), scoring = ClassName(event, kScoring);
    const auto* pair = std::find_if(std::begin(kFlowScoring), std::end(kFlowScoring), [&](const auto& p) { return p.first == flow; });
    const bool moduleScoring = std::any_of(std::begin(kFlowScoring), std::end(kFlowScoring), [&](const auto& p) { return p.second == scoring; });
    if (pair != std::end(kFlowScoring) && moduleScoring && pair->second != scoring)
        Fail(records.AttributePlace(event, kScoring), "the event " + records.Named(event) + " has the flow " + flow + " and the scoring method " +
                                                          scoring + "; that flow goes with " + std::string(pair->second) +
                                                          " (docs/scenarios.md, \"Class names\")");
    if (ClassName(event, kRouting).empty()) return;
    HostAttribute* layoutKey = Value(event, kLayout, AttributeType::CollectionKey);
    HostRecord* layout = layoutKey != nullptr ? RecordTheModuleReads(static_cast<const HostCollectionKey*>(layoutKey->values.front())->key) : nullptr;
    if (layout == nullptr) return;
    const std::vector<ScenarioTrigger>& triggers = TheWorld().moving.collision.gameplayTriggers;
    for (const uint32_t list : {kCheckpoints, kFinish}) {
        HostAttribute* points = Value(*layout, list, AttributeType::CollectionKey);
        for (uint32_t i = 0; points != nullptr && i < points->Length(); ++i) {
            const uint32_t key = static_cast<const HostCollectionKey*>(points->values[i])->key;
            if (std::any_of(triggers.begin(), triggers.end(), [&](const ScenarioTrigger& t) { return t.key == key; })) continue;
            Fail(records.AttributePlace(*layout, list),
                 std::string(list == kFinish ? "the finish " : "the checkpoint ") + KeyText(key) + " of the layout " + records.Named(*layout) +
                     " of the event " + records.Named(event) + " has no trigger in \"triggers\": the module hears of a car there only "
                     "through a gameplay trigger of that key, so no car would pass it; add one where the location puts it");
        }
    }
}

/// A car's driver: from when it joins (an entrant from the start) until it leaves.
struct Driver {
    std::string place;  // "entrants[0]", "script[3]"
    bool artificial = false;
    int64_t personaId = 0;  // an artificial driver's is its number in the order they join, from 1
};

/// Each car has one driver at a time. The script runs in frame order, the actions of one frame
/// in the order written.
void CheckCars(const json& document, std::span<const ScriptAction> script) {
    std::map<int32_t, Driver> holding;  // by car
    auto take = [&holding](int32_t car, Driver driver, const std::string& where) {
        if (car == 0) return;
        const auto held = holding.find(car);
        if (held != holding.end() && (held->second.artificial || driver.artificial || held->second.personaId != driver.personaId)) {
            Fail(where + ".car", "car " + std::to_string(car) + " is also the car of " + held->second.place +
                                     ", still in the session then; a car has one driver at a time (the host tells its crossings to one "
                                     "of them, so the other would never finish): give each driver a car of its own");
        }
        holding[car] = std::move(driver);
    };
    if (auto entrants = document.find("entrants"); entrants != document.end()) {
        for (size_t i = 0; i < entrants->size(); ++i) {
            const json& entrant = (*entrants)[i];
            const std::string where = Item("entrants", i);
            auto car = entrant.find("car");
            if (car == entrant.end()) continue;
            auto persona = entrant.find("personaId");
            take(static_cast<int32_t>(Integer(*car, 1, INT32_MAX, where + ".car")),
                 {where, false, persona == entrant.end() ? 0 : Integer(*persona, kPersonaMin, kPersonaMax, where + ".personaId")}, where);
        }
    }
    std::vector<size_t> order(script.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(), [&script](size_t a, size_t b) { return script[a].frame < script[b].frame; });
    int64_t nextArtificial = 1;  // the engine numbers the artificial drivers' persona ids from 1
    for (size_t index : order) {
        const ScriptAction& action = script[index];
        const std::string where = Item("script", index);
        if (action.opponent && action.opponent->leave) {
            std::erase_if(holding, [&](const auto& held) { return held.second.personaId == action.opponent->personaId; });
        } else if (action.opponent) {
            const bool artificial = action.opponent->kind == OpponentKind::LocalArtificial;
            take(action.opponent->car, {where, artificial, artificial ? nextArtificial++ : action.opponent->personaId}, where);
        } else if (action.enterEvent || (action.kind == ActionKind::Event && action.verb == "create")) {
            // The artificial drivers serve this event, and leave as it ends.
            std::erase_if(holding, [](const auto& held) { return held.second.artificial; });
        }
    }
}

/// The laps the script adds go to an event routed as a circuit (the only routing that runs
/// laps) and leave it at least one lap. Each adds to the event the script entered or created
/// last before it; a new event starts from its record's laps.
void CheckAddedLaps(const Records& records, std::span<const ScriptAction> script) {
    std::vector<size_t> order(script.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(), [&script](size_t a, size_t b) { return script[a].frame < script[b].frame; });
    HostRecord* event = nullptr;
    int64_t laps = 0;  // the event's laps so far, its record's and those added
    for (size_t index : order) {
        const ScriptAction& action = script[index];
        if (action.enterEvent || (action.kind == ActionKind::Event && action.verb == "create")) {
            event = RecordTheModuleReads(action.key);
            laps = event != nullptr ? Laps(*event).value_or(0) : 0;
            continue;
        }
        if (action.kind != ActionKind::Event || action.verb != "addLaps" || event == nullptr) continue;
        const std::string where = Item("script", index) + ".laps";
        const std::string routing = ClassName(*event, kRouting);
        if (routing != kCircuit) {
            const std::string runs = routing.empty() ? "has no routing method (0x1de898a0) and runs no laps"
                                                     : "is routed " + routing + " and runs its route once: its results would count " +
                                                           std::to_string(laps + action.amount) + " laps while it races one";
            Fail(where, "adds laps to the event " + records.Named(*event) + ", which " + runs +
                            "; add laps only to an event routed as a circuit (" + std::string(kCircuit) + ")");
        }
        laps += action.amount;
        if (laps < 1 || laps > INT32_MAX)
            Fail(where, std::to_string(action.amount) + " leaves the event " + records.Named(*event) + " " + std::to_string(laps) +
                            " laps; " + (laps < 1 ? std::string(kLapsAtLeastOne) : "the module counts at most 2147483647"));
    }
}

/// Why an artificial driver named "" is refused, after "the engine would name it \"\" (".
constexpr const char* kEmptyArtificialName =
    "the text of its record's name hash, 0x25afe084, in localization.hashes): the trace and the account tell a driver by its name, "
    "and an empty one tells no one; give the hash a text";

/// A driver in the session, from its join (an entrant's from the start) until it leaves.
struct SessionDriver {
    std::string place;  // "entrants[0]", "script[3]"
    std::string name;   // as the module has it
    OpponentKind kind = OpponentKind::RemoteHuman;
    int64_t personaId = 0;  // an artificial driver's is its number in the order they join, from 1
    bool queued = false;    // an event begun takes it as an entrant
};

/// Who each event the script enters or creates takes as its entrants (the drivers queued when
/// it begins), and what that allows:
/// - a single-player pursuit takes the local player alone: it runs a pursuit graph for each
///   entrant, and only the police's pursuit of the local player's car ever ends one;
/// - a pursuit action of the script (but "heat") takes its effect when the local player's
///   pursuit phase moves, which the trace tells by its entrant's name: no other entrant of its
///   event has that name.
/// The script runs in frame order, the actions of one frame in the order written; an
/// artificial driver serves the next event that begins, and leaves as it ends.
void CheckEventEntrants(const json& document, const Records& records, std::span<const ScriptAction> script) {
    constexpr uint32_t kNamedDrivers = 0x5839fa1a;
    // The artificial drivers an event fills its grid with are named as those who join.
    for (HostRecord* record : records.All()) {
        HostAttribute* drivers = Value(*record, kNamedDrivers, AttributeType::CollectionKey);
        for (uint32_t i = 0; drivers != nullptr && i < drivers->Length(); ++i) {
            const uint32_t driver = static_cast<const HostCollectionKey*>(drivers->values[i])->key;
            if (JoiningArtificialName(driver).empty())
                Fail(records.AttributePlace(*record, kNamedDrivers),
                     "the engine would name the artificial driver " + KeyText(driver) + " \"\" (" + kEmptyArtificialName);
        }
    }
    std::vector<SessionDriver> session;
    if (auto entrants = document.find("entrants"); entrants != document.end() && entrants->is_array())
        for (size_t i = 0; i < entrants->size(); ++i) {
            const json& entrant = (*entrants)[i];
            const std::string where = Item("entrants", i);
            SessionDriver driver{where, ModuleText(entrant.at("name"), where + ".name"), *KindNamed(entrant.at("kind").get<std::string>())};
            if (auto persona = entrant.find("personaId"); persona != entrant.end())
                driver.personaId = Integer(*persona, kPersonaMin, kPersonaMax, where + ".personaId");
            if (auto status = entrant.find("status"); status != entrant.end())
                driver.queued = (IntegerOf<uint32_t>(*status, where + ".status") & 0x8u) != 0;
            session.push_back(std::move(driver));
        }
    std::vector<size_t> order(script.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(), [&script](size_t a, size_t b) { return script[a].frame < script[b].frame; });
    int64_t nextArtificial = 1;  // the engine numbers the artificial drivers' persona ids from 1
    std::vector<SessionDriver> entrants;  // of the event begun last
    std::string event, begunBy;           // that event ("\"events.tag\" (records[0])") and the action that began it
    for (size_t index : order) {
        const ScriptAction& action = script[index];
        const std::string where = Item("script", index);
        if (action.opponent && action.opponent->leave) {
            std::erase_if(session, [&](const SessionDriver& driver) { return driver.personaId == action.opponent->personaId; });
        } else if (action.opponent && action.opponent->kind == OpponentKind::LocalArtificial) {
            const std::string name = JoiningArtificialName(action.opponent->driver);
            if (name.empty()) Fail(where + ".driver", std::string("the engine would name this artificial driver \"\" (") + kEmptyArtificialName);
            session.push_back({where, name, OpponentKind::LocalArtificial, nextArtificial++, true});
        } else if (action.opponent) {
            session.push_back({where, action.opponent->name, action.opponent->kind, action.opponent->personaId, (action.opponent->status & 0x8u) != 0});
        } else if (action.enterEvent || (action.kind == ActionKind::Event && action.verb == "create")) {
            HostRecord* record = RecordTheModuleReads(action.key);
            event = record != nullptr ? records.Named(*record) : KeyText(action.key);
            begunBy = where;
            entrants.clear();
            for (const SessionDriver& driver : session)
                if (driver.queued) entrants.push_back(driver);
            if (record != nullptr && ClassName(*record, kFlow) == kPursuitFlow)
                for (const SessionDriver& driver : entrants) {
                    if (driver.kind == OpponentKind::LocalHuman) continue;
                    const bool artificial = driver.kind == OpponentKind::LocalArtificial;
                    const std::string name = Shown(json(Latin1ToUtf8(driver.name)));
                    Fail(artificial ? driver.place : driver.place + ".status",
                         (artificial ? "the artificial driver " + name + " joins before " + begunBy + " begins the single-player pursuit " +
                                           event + ", the next event, which would take it as a second entrant"
                                     : name + " is queued (status 0x8) when " + begunBy + " begins the single-player pursuit " + event +
                                           ", which would take it as a second entrant") +
                             ": a pursuit takes the local player alone, the second entrant's pursuit would never end, nor the event "
                             "with it, and the results would answer with that driver; " +
                             (artificial ? "have it join after the pursuit" : "give it a status without 0x8, or have it join after the pursuit"));
                }
            // The artificial drivers serve this event, and leave as it ends.
            std::erase_if(session, [](const SessionDriver& driver) { return driver.kind == OpponentKind::LocalArtificial; });
        } else if (action.kind == ActionKind::Pursuit && action.verb != "heat") {
            const auto player = std::find_if(entrants.begin(), entrants.end(), [](const SessionDriver& driver) { return driver.kind == OpponentKind::LocalHuman; });
            if (player == entrants.end()) continue;
            for (const SessionDriver& other : entrants)
                if (&other != &*player && other.name == player->name)
                    Fail(where + ".pursuit", "acts on the local player " + Shown(json(Latin1ToUtf8(player->name))) + " (" + player->place +
                                             "), whose pursuit phase the trace tells by its entrant's name, and " + other.place +
                                             "'s driver has that name too in the event " + event + " that " + begunBy +
                                             " began: the trace tells the phase of neither, so whether the action took its effect could "
                                             "not be judged; give each driver a name of its own");
        }
    }
}

/// A finish reason the script sets is one the module names.
void CheckFinishReasons(std::span<const ScriptAction> script) {
    const std::vector<int64_t> reasons = FinishReasons();
    for (size_t index = 0; index < script.size(); ++index) {
        const ScriptAction& action = script[index];
        if (action.kind != ActionKind::Event || action.verb != "setFinishReason") continue;
        if (std::binary_search(reasons.begin(), reasons.end(), int64_t{action.amount})) continue;
        std::string values;
        for (int64_t reason : reasons) {
            // Appended piece by piece: a literal before a temporary string (an insert at its
            // front) makes the optimiser warn of an impossible copy at link time.
            if (!values.empty()) values += ", ";
            values += std::to_string(reason);
        }
        Fail(Item("script", index) + ".reason", std::to_string(action.amount) +
                                                     " is no finish reason the module names; write one of " + values +
                                                     " (docs/scenarios.md names them)");
    }
}

}  // namespace
}  // namespace consistency

void CheckScenarioConsistency(const nlohmann::json& document, std::span<HostRecord* const> records, std::span<const ScriptAction> script) {
    using namespace consistency;
    if (!document.is_object()) return;
    const Records places(document, records);
    for (HostRecord* record : places.All())
        if (MissingEventParts(*record).empty()) CheckEvent(places, *record);
    // The events the script enters or creates: each has the scoring its flow goes with, and
    // triggers where its cars are to pass.
    for (HostRecord* record : places.All())
        if (MissingEventParts(*record).empty() && std::any_of(script.begin(), script.end(), [&](const ScriptAction& action) {
                return (action.enterEvent || (action.kind == ActionKind::Event && action.verb == "create")) && action.key == record->collectionKey;
            }))
            CheckScoringAndCheckpoints(places, *record);
    CheckCars(document, script);
    CheckAddedLaps(places, script);
    CheckEventEntrants(document, places, script);
    CheckFinishReasons(script);
}

}  // namespace gchost
