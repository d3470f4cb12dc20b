/*
 * Holds the one world of the process, trims its per-event records and writes keys as text. The
 * world is made on first use and replaced whole by ResetWorld. The text functions look names up in
 * the current world's keyNames, so their output depends on what has been filled in there; HexKey
 * alone needs no world.
 */
#include "world/World.h"

#include <cctype>
#include <charconv>
#include <cstdio>
#include <optional>

#include "engine/Journal.h"
#include "runtime/HostApp.h"
#include "runtime/PrintableText.h"
#include "runtime/Runtime.h"

namespace gchost {

World* detail::g_world = nullptr;

World& detail::MakeWorld() {
    if (g_world == nullptr) g_world = new World();
    return *g_world;
}

void ResetWorld() {
    using detail::g_world;
    // References and pointers to the old world are dead from here on, so callers must ask
    // TheWorld() again after a reset.
    delete g_world;
    g_world = new World();
    // The journal, console and notices live outside the world, so replacing it does not clear
    // them.
    TheJournal() = Journal{};  // entries cleared and recording off
    TheConsole().Clear();
    TheNotices() = Notices{};
}

namespace {

/// Verdicts and notices of earlier events kept for the run's account.
constexpr size_t kKeptServerDocuments = 16;

/// A key's name (the scenario's UTF-8) in the form asked for (NameForm).
std::string NameIn(const std::string& name, NameForm form) {
    // Only the shown form is cut and passed through Printable; the whole form returns the name
    // unchanged.
    constexpr size_t kLongest = 60;
    return form == NameForm::Whole ? name : Printable(Shortened(name, kLongest));
}

}  // namespace

// Lists are emptied but their owners stay: cars, huds and opponents remain registered, and totals
// such as net.sentTotal run on.
void ForgetEarlierEvents() {
    World& world = TheWorld();
    GameplayState& gameplay = world.gameplay;
    auto& responses = world.packets.responses;
    std::optional<PacketResponse> results;
    // Walking from the back finds the newest final results; they are moved out before the clear
    // and put back as the sole entry. Without any, the list ends up empty.
    for (auto it = responses.rbegin(); it != responses.rend() && !results; ++it)
        if (IsFinalResults(it->PacketClass())) results = std::move(*it);
    responses.clear();
    if (results) responses.push_back(std::move(*results));

    // The oldest go first: of 20 documents the first 4 are erased. The size check is needed
    // because stepping 16 back from the end of a shorter list would leave its bounds.
    auto& documents = world.server.sent;
    if (documents.size() > kKeptServerDocuments)
        documents.erase(documents.begin(), documents.end() - static_cast<std::ptrdiff_t>(kKeptServerDocuments));

    world.net.sent.clear();
    world.moving.collision.ForgetStimuli();
    world.moving.vehicles.placements.clear();
    for (HostVehicle* car : world.moving.vehicles.cars) car->warps.clear();
    world.moving.traffic.densities.clear();
    // The session's per-call logs, but for the flashers still on screen.
    SessionState& session = world.session;
    session.flashers.added.clear();
    session.flashers.cancels.clear();
    session.flashers.delivered.clear();
    session.flashers.undelivered.clear();
    session.bridge.gridOrders.clear();
    session.bridge.gridAnswers.clear();
    session.bridge.launches.clear();
    session.bridge.ghosting.clear();
    session.bridge.keyboard.clear();
    session.loading.screens.clear();
    session.log.timedStates.clear();
    session.log.eventsEntered.clear();
    session.printed.clear();
    session.minimapCalls.clear();
    for (HostHud* hud : session.huds) {
        hud->disposed.clear();
        hud->gadgetCalls.clear();
        hud->engageEnters.clear();
        hud->engageExits.clear();
        hud->perfectLaunches.clear();
    }
    world.services.effects.effects.clear();
    world.services.effects.blinks.clear();
    world.services.effects.pulses.clear();
    world.services.camera.presets.clear();
    world.services.cinematics.played.clear();
    world.services.profiling.scopesEnded.clear();
    // The blackboard may not exist yet, unlike the services held by value above.
    if (world.services.blackboard != nullptr) world.services.blackboard->changes.clear();
    session.bridge.tutorials.clear();
    session.bridge.skillQueries.clear();
    session.bridge.firstClicks.clear();
    session.powerups.configurations.clear();
    session.powerups.filledLines.clear();
    session.localization.keyRequests.clear();
    session.localization.hashRequests.clear();
    for (HostOpponent* opponent : gameplay.opponents) {
        opponent->pathPoints.clear();
        opponent->teleports.clear();
        opponent->loads.clear();
        opponent->releases.clear();
    }
}

// Zero padding to eight digits matters: NameKeys recognizes only keys of exactly that length. The
// ten characters and the terminator fit the buffer.
std::string HexKey(uint32_t key) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%08x", key);
    return hex;
}

std::string KeyText(uint32_t key, NameForm form) {
    const auto& names = TheWorld().keyNames;
    const auto name = names.find(key);
    return name == names.end() ? HexKey(key) : NameIn(name->second, form) + " (" + HexKey(key) + ")";
}

// Copies the text piecewise: `copied` marks the end of what is already in `out`, and only a named
// key causes an append. Unnamed keys and other text go along with the next piece or the final one.
std::string NameKeys(std::string_view text, NameForm form) {
    const auto& names = TheWorld().keyNames;
    auto isHex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
    std::string out;
    size_t copied = 0;
    for (size_t at = text.find("0x"); at != std::string_view::npos; at = text.find("0x", at + 2)) {
        constexpr size_t kDigits = 8;
        const size_t end = at + 2 + kDigits;
        // A key must stand alone: a ninth hex digit after it, or a hex digit or underscore before
        // it, rules it out. This also rejects a "0x" that begins on the last digit of a key just
        // copied, so `at` never falls behind `copied`.
        if (end > text.size() || (at > 0 && (isHex(text[at - 1]) || text[at - 1] == '_')) || (end < text.size() && isHex(text[end]))) continue;
        uint32_t key = 0;
        // Parsing must use up all eight characters; "0x12 apples" stops after two and is skipped.
        if (std::from_chars(text.data() + at + 2, text.data() + end, key, 16).ptr != text.data() + end) continue;
        const auto name = names.find(key);
        if (name == names.end()) continue;
        out.append(text.substr(copied, end - copied));
        out += " (" + NameIn(name->second, form) + ")";
        copied = end;
    }
    out.append(text.substr(copied));
    return out;
}

// Converting after the names are inserted would encode them twice: an "é" in a name, already two
// bytes in UTF-8, would become four.
std::string ModuleWords(std::string_view text, NameForm form) { return NameKeys(Latin1ToUtf8(text), form); }

}  // namespace gchost
