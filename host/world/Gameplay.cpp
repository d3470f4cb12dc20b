#include "world/Gameplay.h"

#include <algorithm>

#include "world/World.h"

namespace gchost {

HostOpponent* GameplayState::FindOpponent(void* pointer) const { return TheWorld().objects.Get<HostOpponent>(pointer); }

std::vector<std::string> GameplayState::EntrantStates(std::string_view name) const {
    std::vector<std::string> states;
    if (const auto entrant = entrantStates.find(name); entrant != entrantStates.end())
        for (const auto& [graph, state] : entrant->second) states.push_back(state);
    return states;
}

HostOpponent* GameplayState::LocalHuman() const {
    for (HostOpponent* opponent : opponents)
        if (opponent->kind == OpponentKind::LocalHuman) return opponent;
    return nullptr;
}

HostOpponent* GameplayState::DriverOf(int32_t carWorldId) const {
    if (carWorldId == 0) return nullptr;
    for (HostOpponent* opponent : opponents)
        if (opponent->car == carWorldId) return opponent;
    return nullptr;
}

HostOpponent* GameplayState::Named(const std::string& name) const {
    for (HostOpponent* opponent : opponents)
        if (opponent->name == name) return opponent;
    return nullptr;
}

HostOpponent& GameplayState::AddOpponent(OpponentKind kind, int64_t personaId, const std::string& name) {
    World& world = TheWorld();
    auto* opponent = world.objects.Make<HostOpponent>();
    opponent->kind = kind;
    opponent->id = nextOpponentId++;
    opponent->personaId = personaId;
    opponent->name = name;
    auto* car = world.objects.Make<HostStandInVehicle>();
    car->name = name;
    opponent->vehicle = car;
    opponents.push_back(opponent);
    return *opponent;
}

int32_t GameplayState::FreeGridIndex() const {
    // At most opponents.size() indexes are held, so one of 0 to that number is free.
    std::vector<bool> held(opponents.size() + 1, false);
    for (const HostOpponent* opponent : opponents)
        if (opponent->gridIndex >= 0 && static_cast<size_t>(opponent->gridIndex) < held.size()) held[static_cast<size_t>(opponent->gridIndex)] = true;
    return static_cast<int32_t>(std::find(held.begin(), held.end(), false) - held.begin());
}

const char* KindName(OpponentKind kind) {
    switch (kind) {
        case OpponentKind::LocalHuman: return "localHuman";
        case OpponentKind::LocalArtificial: return "ai";
        case OpponentKind::RemoteHuman: break;
    }
    return "remoteHuman";
}

std::optional<OpponentKind> KindNamed(std::string_view word) {
    for (OpponentKind kind : {OpponentKind::LocalHuman, OpponentKind::LocalArtificial, OpponentKind::RemoteHuman})
        if (word == KindName(kind)) return kind;
    return std::nullopt;
}

void GameplayState::Note(RosterNotice::What what, const HostOpponent& opponent, bool leftSession) {
    RosterNotice notice{what, opponent.kind, opponent.personaId, opponent.id, opponent.name, TheWorld().clock.ticks, {}, opponent.status, {}, {}, false, false, false};
    if (what == RosterNotice::What::Joined) notice.duringEvent = runningEvent;
    if (what == RosterNotice::What::Left)
        for (auto joined = roster.rbegin(); joined != roster.rend(); ++joined)
            if (joined->what == RosterNotice::What::Joined && joined->id == opponent.id) {
                joined->left = true;
                joined->leftSession = leftSession;
                break;
            }
    roster.push_back(std::move(notice));
}

void GameplayState::EventBegun(int64_t eventId) {
    lastEventBegun = eventId;
    for (RosterNotice& notice : roster)
        if (notice.what == RosterNotice::What::Joined && !notice.left && !notice.eventAfter) notice.eventAfter = eventId;
}

void GameplayState::EnteredEvent(std::string_view name) {
    for (auto joined = roster.rbegin(); joined != roster.rend(); ++joined)
        if (joined->what == RosterNotice::What::Joined && joined->id == lastNamed) {
            if (joined->name == name) joined->raced = true;
            return;
        }
}

void GameplayState::AddDefinition(HostInstance& instance, const EventDefinitionData& data) {
    if (std::find(definitions.begin(), definitions.end(), &instance) == definitions.end()) definitions.push_back(&instance);
    eventData[&instance] = data;
}

const EventDefinitionData* GameplayState::DataOf(void* definition) const {
    auto* instance = TheWorld().objects.Get<HostInstance>(definition);
    if (instance == nullptr) return nullptr;
    auto it = eventData.find(instance);
    return it == eventData.end() ? nullptr : &it->second;
}

}  // namespace gchost
