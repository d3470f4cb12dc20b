#include "linked/LinkedRun.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <optional>
#include <ostream>
#include <sstream>
#include <stdexcept>

#include "net/ArbitrationRelay.h"
#include "net/PeerLink.h"
#include "runtime/HostApp.h"
#include "runtime/RunAccount.h"
#include "world/SessionStep.h"
#include "world/World.h"

namespace gchost {

std::string PortList(const std::vector<uint16_t>& ports) {
    std::string text;
    for (uint16_t port : ports) text += (text.empty() ? "127.0.0.1:" : ", 127.0.0.1:") + std::to_string(port);
    return text;
}

/// "30 s", "0.25 s".
std::string PatienceText(std::chrono::milliseconds patience) {
    std::ostringstream text;
    text << static_cast<double>(patience.count()) / 1000.0 << " s";
    return text.str();
}

namespace {

/// The peers' players this host drives a copy of: the remote human with the persona id the
/// peer announced; for a peer that announced none, every remote human no other peer claims.
std::vector<HostOpponent*> PlayersOf(const PeerLink& link, uint16_t port) {
    std::optional<int64_t> persona;
    std::vector<int64_t> claimed;
    for (const PeerState& peer : link.PeerStates()) {
        if (peer.port == port) persona = peer.persona;
        else if (peer.persona) claimed.push_back(*peer.persona);
    }
    std::vector<HostOpponent*> players;
    for (HostOpponent* driver : TheWorld().gameplay.opponents) {
        if (driver->kind != OpponentKind::RemoteHuman) continue;
        const bool theirs = persona ? driver->personaId == *persona
                                    : std::find(claimed.begin(), claimed.end(), driver->personaId) == claimed.end();
        if (theirs) players.push_back(driver);
    }
    return players;
}

/// A player by the name the session knows it by: "Rival (persona 4294967302)".
std::string PlayerCalled(int64_t persona) {
    std::string name;
    for (const RosterNotice& notice : TheWorld().gameplay.roster)
        if (notice.personaId == persona && notice.kind != OpponentKind::LocalArtificial) name = notice.name;
    return (name.empty() ? "" : Latin1ToUtf8(name) + " ") + "(persona " + std::to_string(persona) + ")";
}

/// An entrant's result in a verdict: "rank 2, kReason_CrossedFinish, 49.783 s"; "not named".
std::string ResultText(const std::optional<HeldVerdict>& verdict, int64_t persona) {
    if (verdict)
        for (const HeldVerdict::Entrant& entrant : verdict->entrants) {
            if (entrant.personaId != persona) continue;
            char time[32];
            std::snprintf(time, sizeof time, "%.3f s", static_cast<double>(entrant.durationInMilliseconds) / 1000.0);
            return "rank " + std::to_string(entrant.ranking) + ", " + FinishReasonName(entrant.finishReason) + ", " + time;
        }
    return "not named";
}

/// Why this host's verdict of a session and a peer's differ on a player, where this host knows
/// it: its game server gave up waiting for that player's record, or the peer raced the event
/// on other terms than this host.
std::string CauseOfDifference(const PeerLink& link, int64_t session, const std::optional<PlayedEvent>& theirs, int64_t persona, bool namedHere) {
    const GameServer& server = TheWorld().server;
    for (const PeerState& peer : link.PeerStates()) {
        if (namedHere || peer.persona != persona) continue;
        const std::optional<GameServer::GaveUpWaiting> gaveUp = server.GaveUpWaitingFor(peer.port, session);
        if (!gaveUp) continue;
        return ": this host's game server gave up waiting for the record of 127.0.0.1:" + std::to_string(peer.port) + " at frame " +
               std::to_string(gaveUp->frame) + ", " + std::to_string(GameServer::kPeerWaitFrames) + " frames after this host's own, and " +
               (gaveUp->cameAt ? "it came at frame " + std::to_string(*gaveUp->cameAt) : std::string("it had not come by the end"));
    }
    for (const GameServer::Entered& event : server.Events()) {
        if (!theirs || event.eventSessionId != session) continue;
        const int64_t laps = GameServer::LapsAsRaced(event);
        if (laps != theirs->laps)
            return ": the peer raced it over other laps: " + std::to_string(theirs->laps) + " there, " + std::to_string(laps) + " here";
        if (event.route != theirs->route) return ": the peer raced it over another route (its layout, checkpoints and their triggers)";
    }
    return "";
}

/// Where the verdict this host holds for a session it played and the one a linked peer that
/// played it holds differ, one line each: a verdict that only one of them holds, or each
/// entrant whose result differs, with both values and the cause where this host knows it.
void VerdictsDiffer(const PeerLink& link, const PeerState& peer, std::vector<std::string>& mistakes) {
    const GameServer& server = TheWorld().server;
    const std::string name = "127.0.0.1:" + std::to_string(peer.port);
    const std::vector<PlayedEvent> played = server.PeerPlayed(peer.port);
    for (const int64_t id : server.SessionsPlayedWith(peer.port)) {
        const std::optional<HeldVerdict> here = server.HeldVerdictOf(id);
        const std::optional<HeldVerdict> there = server.ToldVerdictOf(peer.port, id);
        if (here == there) continue;
        const auto said = std::find_if(played.begin(), played.end(), [id](const PlayedEvent& event) { return event.session == id; });
        const std::optional<PlayedEvent> raced = said != played.end() ? std::optional<PlayedEvent>(*said) : std::nullopt;
        const std::string session = "peer link: session " + std::to_string(id) + "'s verdicts differ";
        if (!here || !there) {
            mistakes.push_back(session + ": " + (here ? "this host" : name) + " holds a " + (here ? here : there)->root + " for it, " +
                               (here ? name : "this host") + " none");
            continue;
        }
        bool differs = false;
        std::vector<int64_t> personas;
        for (const std::optional<HeldVerdict>* verdict : {&here, &there})
            for (const HeldVerdict::Entrant& entrant : (*verdict)->entrants)
                if (std::find(personas.begin(), personas.end(), entrant.personaId) == personas.end()) personas.push_back(entrant.personaId);
        for (int64_t persona : personas) {
            const std::string ours = ResultText(here, persona), theirs = ResultText(there, persona);
            if (ours == theirs) continue;
            mistakes.push_back(session + " on " + PlayerCalled(persona) + ": " + ours + " here, " + theirs + " at " + name +
                               CauseOfDifference(link, id, raced, persona, ours != "not named"));
            differs = true;
        }
        if (!differs) mistakes.push_back(session + ": " + here->root + " here, " + there->root + " at " + name);
    }
}

}  // namespace

/// What a linked run's verdicts lack, one line each: a run with any has failed. A peer still
/// linked at the end that plays an event under a session this host plays none under, once
/// this host has entered an event, is a mismatch. Each verdict this host's own record waits
/// for must have come (one that did not names the peers whose records it waited for) and name
/// every remote player its event had (a copy raced here) but those of the peers out of the
/// link, and the persona of each linked peer that plays that event; and the verdict this host
/// holds for each session a linked peer played too must be the one that peer holds
/// (VerdictsDiffer). A pursuit's verdict is about this host's player alone.
std::vector<std::string> LinkedVerdictMistakes(const PeerLink& link) {
    constexpr std::string_view kPursuit = "PursuitEventResult";
    const GameServer& server = TheWorld().server;
    std::vector<std::string> mistakes;
    std::vector<const HostOpponent*> outOfLink;
    for (const PeerState& peer : link.PeerStates()) {
        const std::string name = "127.0.0.1:" + std::to_string(peer.port);
        if (!peer.Linked()) {
            for (const HostOpponent* player : PlayersOf(link, peer.port)) outOfLink.push_back(player);
        } else if (peer.event.session != 0 && !server.Events().empty() && !server.EventOf(peer.event.session)) {
            mistakes.push_back("peer link: " + name + " plays event " + KeyText(peer.event.key) + " under session " +
                               std::to_string(peer.event.session) + ", this host plays no event under that session");
        }
    }
    // The players a verdict of the session must name, each with how it is called.
    auto owed = [&](int64_t session) {
        std::vector<std::pair<int64_t, std::string>> players;
        for (const PeerState& peer : link.PeerStates()) {
            if (!peer.Linked()) continue;
            const std::string name = "127.0.0.1:" + std::to_string(peer.port) + "'s player ";
            for (const HostOpponent* player : PlayersOf(link, peer.port))
                if (player->prepares > 0 && std::find(outOfLink.begin(), outOfLink.end(), player) == outOfLink.end())
                    players.emplace_back(player->personaId,
                                         name + Latin1ToUtf8(player->name) + " (persona " + std::to_string(player->personaId) + ")");
            if (peer.persona && peer.event.session == session &&
                std::none_of(players.begin(), players.end(), [&](const auto& owed) { return owed.first == *peer.persona; }))
                players.emplace_back(*peer.persona, name + "(persona " + std::to_string(*peer.persona) + ")");
        }
        for (const HostOpponent* player : TheWorld().gameplay.opponents)
            if (player->kind == OpponentKind::RemoteHuman && player->prepares > 0 &&
                std::find(outOfLink.begin(), outOfLink.end(), player) == outOfLink.end() &&
                std::none_of(players.begin(), players.end(), [&](const auto& owed) { return owed.first == player->personaId; }))
                players.emplace_back(player->personaId, player->name + " (persona " + std::to_string(player->personaId) + "), whom no linked peer plays");
        return players;
    };
    // Every event this host entered that sent a record has its verdict, whoever it is owed to;
    // one that did not come names the peers whose records it waited for, and what each did.
    for (const auto& [session, root] : server.AwaitedVerdicts()) {
        if (root == kPursuit) continue;
        const std::vector<uint16_t> relayed = server.RelayedFor(session);
        std::string waited;
        for (const PeerState& peer : link.PeerStates()) {
            if (!peer.Linked() || std::find(relayed.begin(), relayed.end(), peer.port) != relayed.end()) continue;
            const std::string what = peer.event.session == 0 ? "which entered no event"
                                     : peer.event.session != session
                                         ? "which plays event " + KeyText(peer.event.key) + " under session " + std::to_string(peer.event.session)
                                         : "which plays it and sent no record by the end";
            waited += (waited.empty() ? "" : "; ") + ("127.0.0.1:" + std::to_string(peer.port)) + ", " + what;
        }
        mistakes.push_back("peer link: no verdict came for session " + std::to_string(session) +
                           (waited.empty() ? ": every record it waited for was here, and the run ended before the game server answered"
                                           : ": it waited for the record of " + waited));
    }
    for (const ServerDocument& sent : server.sent) {
        const std::optional<ParsedVerdict> verdict = ReadVerdict(sent.xml);
        if (!verdict || verdict->root == kPursuit) continue;
        for (const auto& [persona, called] : owed(verdict->eventSessionId))
            if (std::none_of(verdict->entrants.begin(), verdict->entrants.end(),
                             [persona = persona](const ParsedEntrantResult& entrant) { return entrant.personaId == persona; }))
                mistakes.push_back("peer link: the verdict " + verdict->root + " for session " + std::to_string(verdict->eventSessionId) +
                                   " does not name " + called);
    }
    for (const PeerState& peer : link.PeerStates())
        if (peer.Linked()) VerdictsDiffer(link, peer, mistakes);
    return mistakes;
}

namespace {

/// Whether the engine has the driver in an event: prepared for one and not yet cleaned up.
bool InEvent(const HostOpponent& driver) { return driver.prepares > driver.cleanups && (driver.status & 0x400u) == 0; }

}  // namespace

/// The peers that have left the run (said they are done) while a player of theirs is still
/// in an event here: they leave as if their connection had dropped.
std::vector<uint16_t> PeersLeftMidEvent(const PeerLink& link) {
    std::vector<uint16_t> left;
    for (const PeerState& peer : link.PeerStates()) {
        if (!peer.done || !peer.Linked()) continue;
        const std::vector<HostOpponent*> players = PlayersOf(link, peer.port);
        if (std::any_of(players.begin(), players.end(), [](const HostOpponent* player) { return InEvent(*player); }))
            left.push_back(peer.port);
    }
    return left;
}

namespace {

constexpr const char* kLossReasons[] = {"silent", "left", "restarted", "gaveUp", "thisHostLeft"};
static_assert(std::size(kLossReasons) == static_cast<size_t>(Loss::Count));

}  // namespace

/// Declares the peers lost and, unless this host left first, has their players leave the
/// session, as the engine does when a player's connection drops; the run goes on for
/// everyone else. Each loss is told on stderr and kept for the account.
void LosePeers(HostContext& context, const std::vector<uint16_t>& ports, int64_t framesRun, Loss why) {
    for (uint16_t port : ports) {
        LostPeer lost{port, framesRun, TheWorld().clock.ticks, {}, kLossReasons[static_cast<size_t>(why)]};
        const std::string peer = "127.0.0.1:" + std::to_string(port);
        int64_t gaveUpAfter = -1;
        for (const PeerState& state : context.link->PeerStates())
            if (state.port == port) gaveUpAfter = state.gaveUpAfter;
        if (why != Loss::ThisHostLeft)
            for (HostOpponent* player : PlayersOf(*context.link, port)) {
                lost.players.push_back(player->name);
                if (context.module != nullptr) LeaveSession(*context.module, *player);
                else player->status |= 0x400u;  // disconnected
            }
        context.link->Lose(port);
        std::string players;
        for (const std::string& name : lost.players) players += (players.empty() ? "" : ", ") + name;
        std::string what;
        switch (why) {
        case Loss::Silent: what = "no progress from " + peer + " for " + PatienceText(context.options.peerTimeout); break;
        case Loss::Left: what = peer + " left before its player's event ended"; break;
        case Loss::Restarted: what = peer + " started a new run"; break;
        case Loss::GaveUp: what = peer + " gave this host up after its frame " + std::to_string(gaveUpAfter); break;
        case Loss::ThisHostLeft:
            what = "this host left after frame " + std::to_string(framesRun) + ", before " + peer + " was done; it plays on without this host";
            break;
        case Loss::Count: break;
        }
        if (why != Loss::ThisHostLeft)
            what += ": lost after frame " + std::to_string(framesRun) + "; " +
                    (players.empty() ? "none of its players is in the session" : players + " disconnected");
        context.err << "gamecore-host: peer link: " << what << '\n' << std::flush;
        TheWorld().net.lostPeers.push_back(std::move(lost));
    }
}

namespace {

/// The peers out of this host's run by their own doing: started again, or gave this host up.
std::vector<uint16_t> PeersGone(const PeerLink& link, bool PeerState::*gone) {
    std::vector<uint16_t> ports;
    for (const PeerState& peer : link.PeerStates())
        if (peer.*gone && !peer.lost) ports.push_back(peer.port);
    return ports;
}

}  // namespace

/// Loses the peers that started again or gave this host up; `done`: this host has run its
/// frames, so a peer that gave it up plays on without it.
void LoseGonePeers(HostContext& context, int64_t framesRun, bool done) {
    LosePeers(context, PeersGone(*context.link, &PeerState::restarted), framesRun, Loss::Restarted);
    LosePeers(context, PeersGone(*context.link, &PeerState::gaveUp), framesRun, done ? Loss::ThisHostLeft : Loss::GaveUp);
}

/// Fails the run when a peer has given this host up before its first frame: the peer is in a
/// run already under way (one this host's port had before it started again), or it gave this
/// very run up (it had heard it, and waited for it longer than its patience: this host was
/// stopped or too slow), or, when it had run no frame, it gave this host's run up before any
/// began.
void RefuseLateJoin(const PeerLink& link) {
    for (const PeerState& peer : link.PeerStates()) {
        if (!peer.gaveUp) continue;
        const std::string name = "peer link: 127.0.0.1:" + std::to_string(peer.port);
        if (peer.gaveUpAfter < 0)
            throw std::runtime_error(name + " gave this host up before it ran a frame; start every linked host again to play together");
        // A peer whose run this host heard gave this host's own run up: no earlier host was there.
        if (peer.run)
            throw std::runtime_error(name + " gave this host up after its frame " + std::to_string(peer.gaveUpAfter) +
                                     ", before this host's first frame: it heard nothing from this host for its peer timeout (was "
                                     "this host stopped?); start every linked host again to play together");
        throw std::runtime_error(name + " is in a run under way, and gave up this port's earlier host after its frame " +
                                 std::to_string(peer.gaveUpAfter) +
                                 ": a host cannot join a linked run once it has begun; start every linked host again to play together");
    }
}

namespace {

/// What a peer whose run was done before any frame was shared did, by its 'D'.
std::string DoneBeforeStartText(const PeerState& peer, uint16_t ownPort) {
    switch (peer.doneReason) {
    case DoneReason::Ran: return "it ran its frames";
    case DoneReason::Stopped: return "it was stopped";
    case DoneReason::Failed: return "it failed its start";
    case DoneReason::GaveUpWaiting:
        return "it timed out waiting for " +
               (peer.doneAwaiting == ownPort ? std::string("this host") : "127.0.0.1:" + std::to_string(peer.doneAwaiting));
    case DoneReason::Count: break;
    }
    return "it was done";
}

/// What came from a peer's port that this host could not take as word from a peer: ": only 233
/// malformed datagrams came from its port"; empty when nothing came.
std::string WhatCameText(const PeerState& peer) {
    std::string came;
    if (peer.malformed > 0) came = std::to_string(peer.malformed) + " malformed datagram" + (peer.malformed == 1 ? "" : "s");
    if (peer.otherLayouts > 0)
        came += (came.empty() ? "" : " and ") + std::to_string(peer.otherLayouts) + " announcement" + (peer.otherLayouts == 1 ? "" : "s") +
                " of another datagram layout (a host of another build?)";
    return came.empty() ? "" : ": only " + came + " came from its port";
}

}  // namespace

/// Fails the run when peers are still awaited after `patience` (at the start: by the
/// deadline, `patience` after this host's own start), naming the one whose doing it was: a
/// port that holds a host of another build (it speaks only another datagram layout) or sends
/// this host's own datagrams back; a peer whose run was done before any frame was shared (it
/// failed its start, was stopped, ran its frames, or timed out waiting for this host) and no
/// new run came on its port; at the start, a peer never heard. A peer that only timed out
/// waiting for another peer this host awaits too is named only when no other is. The host
/// says it gave up waiting for that peer.
void RefuseNoRun(PeerLink& link, const std::vector<uint16_t>& awaited, std::chrono::milliseconds patience, bool atStart) {
    const std::string within = atStart ? " within " + PatienceText(patience) + " of this host's start" : " for " + PatienceText(patience);
    auto waitedOnly = [&](const PeerState& peer) {
        return peer.doneReason == DoneReason::GaveUpWaiting && peer.doneAwaiting != link.Port() &&
               std::find(awaited.begin(), awaited.end(), peer.doneAwaiting) != awaited.end();
    };
    const PeerState* blamed = nullptr;
    for (int pass = 0; pass < 2 && blamed == nullptr; ++pass)
        for (const PeerState& peer : link.PeerStates()) {
            if (std::find(awaited.begin(), awaited.end(), peer.port) == awaited.end()) continue;
            const bool named = peer.NoPeer() || (peer.doneBeforeStart && (pass == 1 || !waitedOnly(peer))) || (atStart && !peer.run);
            if (named) {
                blamed = &peer;
                break;
            }
        }
    if (blamed == nullptr) {
        if (!atStart || awaited.empty()) return;
        blamed = &link.PeerStates().front();
        for (const PeerState& peer : link.PeerStates())
            if (peer.port == awaited.front()) blamed = &peer;
    }
    const PeerState& peer = *blamed;
    const std::string name = "peer link: 127.0.0.1:" + std::to_string(peer.port);
    if (peer.NoPeer() && peer.otherLayout)
        throw std::runtime_error(name + " speaks another datagram layout (a host of another build): hosts of different layouts "
                                        "cannot link; run the same gamecore-host on every linked machine");
    if (peer.NoPeer())
        throw std::runtime_error(name + " sends this host's own datagrams back (a port that reflects them, not a host): "
                                        "give each host the ports its peers listen on");
    link.SetDone(DoneReason::GaveUpWaiting, peer.port);
    if (peer.doneBeforeStart) {
        // Each run that came was done before any frame was shared: none came that stayed.
        const std::string runs = peer.runs > 1 ? " (the latest of " + std::to_string(peer.runs) + " runs on its port, each done so)" : "";
        throw std::runtime_error(name + " was done before any frame was shared: " + DoneBeforeStartText(peer, link.Port()) + runs + "; no " +
                                 (peer.runs > 1 ? "run that stayed" : "new run") + " came on its port" + within +
                                 "; start every linked host again to play together");
    }
    if (!peer.run) throw std::runtime_error("peer link: no word from 127.0.0.1:" + std::to_string(peer.port) + within + WhatCameText(peer));
    throw std::runtime_error(name + " was not ready to start" + within);
}

/// Fails the run when a peer announced this machine's own player: both machines would then
/// run one player, and every verdict would list it twice.
void RefuseOwnPlayer(const PeerLink& link) {
    for (const PeerState& peer : link.PeerStates()) {
        // Two peers that announce one persona both play that player: neither run can go on.
        if (const std::optional<uint16_t> other = link.SharedPersona(peer.port); other && peer.port < *other)
            throw std::runtime_error("peer link: 127.0.0.1:" + std::to_string(peer.port) + " and 127.0.0.1:" + std::to_string(*other) +
                                     " both play persona " + std::to_string(*peer.persona) +
                                     ": each linked host needs a scenario with a local player of its own");
        if (!peer.refused) continue;
        const HostOpponent* local = TheWorld().gameplay.LocalHuman();
        throw std::runtime_error("peer link: 127.0.0.1:" + std::to_string(peer.port) + " plays this machine's own player (" +
                                 (local != nullptr ? local->name + ", " : std::string()) + "persona " +
                                 (local != nullptr ? std::to_string(local->personaId) : std::string("?")) +
                                 "): each linked host needs a scenario with a local player of its own");
    }
}

}  // namespace gchost
