/*
 * Keeps the engine's list of drivers and a record of which drivers joined, left and raced, with
 * the entrants of the event begun last and the states of their graphs. EventBegins empties the
 * entrant and graph lists, so it has to run before the calls that add to them. EnteredEvent and
 * EntrantLoaded rely on lastNamed being the driver a trace line is about, and only act when its
 * name matches. NoteGraphLine ties lines to entrants by name alone, while the other lookups go by
 * driver pointer or id.
 */
#include "world/Gameplay.h"

#include <algorithm>

#include "world/World.h"

namespace gchost {

HostOpponent* GameplayState::FindOpponent(void* pointer) const { return TheWorld().objects.Get<HostOpponent>(pointer); }

// Compares addresses, so two drivers of one name stay apart. The result points into the entrants
// vector: do not keep it across TakeEntrant or EventBegins.
const EventEntrant* GameplayState::EntrantOf(const HostOpponent& driver) const {
    for (const EventEntrant& entrant : entrants)
        if (entrant.driver == &driver) return &entrant;
    return nullptr;
}

bool GameplayState::GraphsTold(const EventEntrant& entrant) const {
    return std::none_of(entrants.begin(), entrants.end(),
                        [&](const EventEntrant& other) { return other.driver != entrant.driver && other.name == entrant.name; });
}

// Rows of a shared name have a null driver and so match no entrant here. A graph that was only
// traced as complete gives an empty string.
std::vector<std::string> GameplayState::GraphStates(const EventEntrant& entrant) const {
    std::vector<std::string> states;
    for (const EntrantGraph& graph : graphs)
        if (graph.driver == entrant.driver) states.push_back(graph.state);
    return states;
}

bool GameplayState::OnPostRaceScreen(const HostOpponent& player) const {
    const std::vector<HostHud*>& huds = TheWorld().session.huds;
    return std::any_of(huds.begin(), huds.end(), [&](const HostHud* hud) {
        const auto screen = hud->gadgets.find("PostRace");
        return hud->player == &player && screen != hud->gadgets.end() && screen->second;
    });
}

HostOpponent* GameplayState::LocalHuman() const {
    for (HostOpponent* opponent : opponents)
        if (opponent->kind == OpponentKind::LocalHuman) return opponent;
    return nullptr;
}

HostOpponent* GameplayState::DriverOf(int32_t carWorldId) const {
    // 0 means no car of the moving world; without this test the first driver with none would be
    // returned.
    if (carWorldId == 0) return nullptr;
    for (HostOpponent* opponent : opponents)
        if (opponent->car == carWorldId) return opponent;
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
    // Indexes of -1 (no place yet) or past the end cannot affect the answer and are skipped. With
    // three drivers holding 0, 2 and 7, held has four slots, 7 is ignored and the result is 1.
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

// Asks KindName for each word, so the two directions cannot disagree; a new kind must be added to
// this list as well.
std::optional<OpponentKind> KindNamed(std::string_view word) {
    for (OpponentKind kind : {OpponentKind::LocalHuman, OpponentKind::LocalArtificial, OpponentKind::RemoteHuman})
        if (word == KindName(kind)) return kind;
    return std::nullopt;
}

void GameplayState::Note(RosterNotice::What what, const HostOpponent& opponent, bool leftSession) {
    // Filled by position: the values must follow the order of RosterNotice's fields.
    RosterNotice notice{what, opponent.kind, opponent.personaId, opponent.id, opponent.name, TheWorld().clock.ticks, {}, opponent.status, {}, {}, false, false, false};
    if (what == RosterNotice::What::Joined) {
        notice.duringEvent = runningEvent;
        // Handed to a registry again while the running event has it as an entrant (the host
        // changed the registry the engine serves): it races in that event.
        notice.raced = runningEvent && EntrantOf(opponent) != nullptr;
    }
    // A driver can join more than once under the same id, so the search runs backwards and stops
    // at the latest join. The flags go on that join, not on the notice of leaving.
    if (what == RosterNotice::What::Left)
        for (auto joined = roster.rbegin(); joined != roster.rend(); ++joined)
            if (joined->what == RosterNotice::What::Joined && joined->id == opponent.id) {
                joined->left = true;
                joined->leftSession = leftSession;
                break;
            }
    roster.push_back(std::move(notice));
}

void GameplayState::EventBegins(int64_t eventId, bool byGameflow) {
    ForgetEarlierEvents();
    lastEventBegun = eventId;
    if (byGameflow) ++gameflowEventsBegun;
    // Only a join without a later event is filled in: if events 5 and 9 follow it, eventAfter
    // stays 5.
    for (RosterNotice& notice : roster)
        if (notice.what == RosterNotice::What::Joined && !notice.left && !notice.eventAfter) notice.eventAfter = eventId;
    entrants.clear();
    graphs.clear();
}

void GameplayState::EnteredEvent(std::string_view name) {
    if (lastNamed == nullptr || lastNamed->name != name) return;
    TakeEntrant(*lastNamed);
    for (auto joined = roster.rbegin(); joined != roster.rend(); ++joined)
        if (joined->what == RosterNotice::What::Joined && joined->id == lastNamed->id) {
            // Only the latest join counts, and only if the driver had this name when it joined; an
            // earlier join is never marked instead.
            if (joined->name == name) joined->raced = true;
            return;
        }
}

void GameplayState::TakeEntrant(const HostOpponent& driver) {
    // The name and the clean-up count are copied at this moment: a later rename does not change
    // which graph lines match, and CleanedUp counts only what follows. A driver taken with 2
    // clean-ups reads as cleaned up from the third.
    if (EntrantOf(driver) == nullptr) entrants.push_back({&driver, driver.name, false, driver.cleanups, std::nullopt, {}});
}

void GameplayState::EntrantsAtEnd() {
    for (EventEntrant& entrant : entrants) entrant.cleanupsAtEnd = entrant.driver->cleanups;
}

void GameplayState::EntrantLoaded(std::string_view name) {
    if (lastNamed == nullptr || lastNamed->name != name) return;
    for (EventEntrant& entrant : entrants)
        if (entrant.driver == lastNamed) entrant.loaded = true;
}

namespace {
// The leading spaces make the name end where the phrase begins, so "Al" does not match a line
// about "Alan".
constexpr std::string_view kTransition = " is transitioning from ", kComplete = " is complete";

/// Whether `rest` is the rest of a graph's line for an entrant of that name: "<name> is
/// transitioning from <state> to <state>", the state entered into `state`, or "<name> is
/// complete". A state is one word, so a line reads so for one name only.
bool LineOf(std::string_view rest, std::string_view name, std::string_view& state, bool& complete) {
    if (!rest.starts_with(name)) return false;
    rest.remove_prefix(name.size());
    complete = rest == kComplete;
    if (complete) return true;
    if (!rest.starts_with(kTransition)) return false;
    rest.remove_prefix(kTransition.size());
    const size_t to = rest.find(" to ");
    if (to == std::string_view::npos) return false;
    const std::string_view from = rest.substr(0, to);
    state = rest.substr(to + 4);
    const auto word = [](std::string_view text) { return !text.empty() && text.find(' ') == std::string_view::npos; };
    // For "Ann is transitioning from Idle to Racing", from is "Idle" and state is "Racing". A name
    // that merely begins a longer one leaves several words in from and is refused. The state may
    // already be written when this returns false.
    return word(from) && word(state);
}
}  // namespace

void GameplayState::NoteGraphLine(std::string_view line) {
    // "<graph>: <rest>": a graph's name is one word. The game flow's transition line has no
    // colon after it; its lines of a failed step ("Gameflow.StateGraph: the entry of …") have
    // a rest that reads as no entrant's transition or completion (LineOf).
    const size_t colon = line.find(": ");
    if (colon == std::string_view::npos || colon == 0 || line.substr(0, colon).find(' ') != std::string_view::npos) return;
    const std::string_view graph = line.substr(0, colon), rest = line.substr(colon + 2);
    // The entrant the line is of: the one whose name it carries, never one of two that share it.
    EventEntrant* of = nullptr;
    std::string_view name, state;
    bool complete = false, shared = false;
    for (EventEntrant& entrant : entrants) {
        std::string_view entered;
        bool ends = false;
        if (!LineOf(rest, entrant.name, entered, ends)) continue;
        // A second match means that two entrants carry the name, so the line can be credited to
        // neither.
        shared = shared || of != nullptr;
        of = &entrant;
        name = entrant.name;
        state = entered;
        complete = ends;
    }
    if (of == nullptr) return;
    ++graphLinesTied;
    const HostOpponent* driver = shared ? nullptr : of->driver;
    // The driver is part of the key: if a second entrant of the same name is taken later, further
    // lines start a row with a null driver and the earlier row keeps its last state.
    auto known = std::find_if(graphs.begin(), graphs.end(),
                              [&](const EntrantGraph& g) { return g.graph == graph && g.name == name && g.driver == driver; });
    if (known == graphs.end()) known = graphs.insert(graphs.end(), {std::string(graph), std::string(name), driver, {}, false});
    if (driver == nullptr) return;  // told of neither
    // A transition traced after a completion makes the graph incomplete again; a completion keeps
    // the last state and counts no entry.
    known->complete = complete;
    if (complete) return;
    known->state = state;
    ++of->entries[std::string(state)];
}

void GameplayState::AddDefinition(HostInstance& instance, const EventDefinitionData& data) {
    // Filing an instance again keeps its place in the list and replaces its data.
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
