#include "linked/LinkedRun.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <optional>
#include <ostream>
#include <sstream>
#include <stdexcept>

#include "linked/LinkedSessions.h"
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

std::string PatienceText(std::chrono::milliseconds patience) {
    std::ostringstream text;
    text << static_cast<double>(patience.count()) / 1000.0 << " s";
    return text.str();
}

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

std::string KnownName(int64_t persona) {
    std::string name;
    for (const RosterNotice& notice : TheWorld().gameplay.roster)
        if (notice.personaId == persona && notice.kind != OpponentKind::LocalArtificial) name = notice.name;
    return Latin1ToUtf8(name);
}

std::string PlayerCalled(int64_t persona) {
    const std::string name = KnownName(persona);
    return (name.empty() ? "" : name + " ") + "(persona " + std::to_string(persona) + ")";
}

namespace {

/// Whether the engine has the driver in an event: prepared for one and not yet cleaned up.
bool InEvent(const HostOpponent& driver) { return driver.prepares > driver.cleanups && (driver.status & 0x400u) == 0; }

}  // namespace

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

/// What a peer that is done did, by its 'D' (`atStart`: before any frame was shared).
std::string DoneText(const PeerState& peer, uint16_t ownPort, bool atStart) {
    switch (peer.doneReason) {
    case DoneReason::Ran: return "it ran its frames";
    case DoneReason::Stopped: return "it was stopped";
    case DoneReason::Failed: return atStart ? "it failed its start" : "it failed";
    case DoneReason::GaveUpWaiting:
        return "it timed out waiting for " +
               (peer.doneAwaiting == ownPort ? std::string("this host") : "127.0.0.1:" + std::to_string(peer.doneAwaiting));
    case DoneReason::Count: break;
    }
    return "it was done";
}

/// The frames a peer that gave this host up had run then, counted as this host counts its own
/// ("lost after frame 302"): its 'L' names the last frame it had finished, from 0. That frame
/// is the peer's to choose (-1 at the least), so the count is made without overflow, the last
/// frame number among them.
std::string GaveUpAfterFrame(const PeerState& peer) { return std::to_string(static_cast<uint64_t>(peer.gaveUpAfter) + 1); }

constexpr const char* kLossReasons[] = {"silent", "left", "restarted", "gaveUp", "thisHostLeft"};
static_assert(std::size(kLossReasons) == static_cast<size_t>(Loss::Count));

}  // namespace

void LosePeers(HostContext& context, const std::vector<uint16_t>& ports, int64_t framesRun, Loss why) {
    // What a peer said before it is lost is taken before the loss is.
    if (!ports.empty() && context.sessions != nullptr) context.sessions->Take();
    for (uint16_t port : ports) {
        LostPeer lost{port, framesRun, TheWorld().clock.ticks, {}, kLossReasons[static_cast<size_t>(why)]};
        const std::string peer = "127.0.0.1:" + std::to_string(port);
        PeerState state;
        for (const PeerState& peerState : context.link->PeerStates())
            if (peerState.port == port) state = peerState;
        if (why != Loss::ThisHostLeft)
            for (HostOpponent* player : PlayersOf(*context.link, port)) {
                lost.players.push_back(player->name);
                // It leaves with its host: the other hosts may hear of that at other times, or not at all.
                TheWorld().server.lostPlayers.push_back(player->personaId);
                if (context.module != nullptr) LeaveSession(*context.module, *player);
                else player->status |= 0x400u;  // disconnected
            }
        context.link->Lose(port, why == Loss::Silent);
        std::string players;
        for (const std::string& name : lost.players) {
            if (!players.empty()) players += ", ";
            players += Latin1ToUtf8(name);
        }
        std::string what;
        switch (why) {
        case Loss::Silent: what = "no progress from " + peer + " for " + PatienceText(context.options.peerTimeout); break;
        case Loss::Left: what = peer + " left before its player's event ended (" + DoneText(state, context.link->Port(), false) + ")"; break;
        case Loss::Restarted: what = peer + " started a new run"; break;
        case Loss::GaveUp: what = peer + " gave this host up after its frame " + GaveUpAfterFrame(state); break;
        case Loss::ThisHostLeft:
            what = "this host left after frame " + std::to_string(framesRun) + ", before " + peer + " was done; it plays on without this host";
            break;
        case Loss::Count: break;
        }
        if (why != Loss::ThisHostLeft)
            what += ": lost after frame " + std::to_string(framesRun) + "; " +
                    (players.empty() ? "none of its players is in the session" : players + " disconnected");
        Say(context.err, "peer link: " + what);
        TheWorld().net.lostPeers.push_back(std::move(lost));
    }
}

std::string GaveUpText(const PeerState& peer) {
    const std::string name = "127.0.0.1:" + std::to_string(peer.port);
    if (peer.gaveUp || peer.awayFor.count() == 0)
        return "peer link: " + name + " gave this host up after its frame " + GaveUpAfterFrame(peer);
    return "peer link: this host was away (its frames not run) for " + PatienceText(peer.awayFor) + ", longer than " + name + "'s patience of " +
           PatienceText(peer.patience) + ", and that peer made no progress with it since: it has given this host up";
}

void LoseSilentPeers(HostContext& context, const std::vector<uint16_t>& ports, int64_t framesRun) {
    // Read once they are lost: the time this host was away up to the loss counts.
    LosePeers(context, ports, framesRun, Loss::Silent);
    std::vector<uint16_t> away;
    for (const PeerState& peer : context.link->PeerStates())
        if (peer.awayFor.count() > 0 && std::find(ports.begin(), ports.end(), peer.port) != ports.end()) away.push_back(peer.port);
    if (context.sessions == nullptr) return;
    for (uint16_t port : away)
        if (const std::optional<std::string> unsettled = context.sessions->Unsettled(port)) throw std::runtime_error(*unsettled);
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

void LoseGonePeers(HostContext& context, int64_t framesRun, bool done) {
    LosePeers(context, PeersGone(*context.link, &PeerState::restarted), framesRun, Loss::Restarted);
    // A peer this host lost that says it gave this host up in turn lost this host too (the
    // network between them was cut both ways): neither stayed, and each plays on alone what
    // it played with the other. Whatever this host had done, a session that peer's run plays
    // not yet settled with it fails the run, as below.
    if (context.sessions != nullptr)
        for (const PeerState& peer : context.link->PeerStates())
            if (peer.gaveUpOnceLost) {
                context.sessions->Take();
                if (const std::optional<std::string> unsettled = context.sessions->Unsettled(peer.port)) throw std::runtime_error(*unsettled);
            }
    const std::vector<uint16_t> gaveUp = PeersGone(*context.link, &PeerState::gaveUp);
    if (gaveUp.empty()) return;
    // Given up while it has frames to run and a session that peer's run plays is under way
    // here, still to come or not yet compared, this host would play that event alone: its run
    // is no longer the linked run the peers go on with. Every word they said before is taken
    // first.
    std::optional<std::string> unsettled;
    if (!done && context.sessions != nullptr) {
        context.sessions->Take();
        for (uint16_t port : gaveUp)
            if (!unsettled) unsettled = context.sessions->Unsettled(port);
    }
    LosePeers(context, gaveUp, framesRun, done ? Loss::ThisHostLeft : Loss::GaveUp);
    if (unsettled) throw std::runtime_error(*unsettled);
}

void RefuseLateJoin(const PeerLink& link) {
    for (const PeerState& peer : link.PeerStates()) {
        if (!peer.gaveUp) continue;
        const std::string name = "peer link: 127.0.0.1:" + std::to_string(peer.port);
        if (peer.gaveUpAfter < 0)
            throw std::runtime_error(name + " gave this host up before it ran a frame; start every linked host again to play together");
        // Paced by this host, which has run no frame, a peer finishes frame 0 at the most: one that
        // gave this run up after that frame gave this very host up; one further on ran frames with
        // an earlier host on this port, and names this run only as the one it heard there since.
        if (peer.gaveUpAfter <= 0)
            throw std::runtime_error(name + " gave this host up after its frame " + GaveUpAfterFrame(peer) +
                                     ", before this host's first frame: it heard nothing from this host for its peer timeout (was "
                                     "this host stopped?); start every linked host again to play together");
        throw std::runtime_error(name + " is in a run under way, and gave up this port's earlier host after its frame " + GaveUpAfterFrame(peer) +
                                 ": a host cannot join a linked run once it has begun; start every linked host again to play together");
    }
}

namespace {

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
        // One that gave this host up ends the wait at its word, before this host's patience is out.
        const std::string after = !atStart && peer.gaveUp ? ", and then gave this host up"
                                                          : std::string("; no ") + (peer.runs > 1 ? "run that stayed" : "new run") + " came on its port" + within;
        throw std::runtime_error(name + " was done before any frame was shared: " + DoneText(peer, link.Port(), true) + runs + after +
                                 "; start every linked host again to play together");
    }
    if (!peer.run) throw std::runtime_error("peer link: no word from 127.0.0.1:" + std::to_string(peer.port) + within + WhatCameText(peer));
    // Its start counts once every record it sent before is here: before its start a host sends
    // the sessions its run plays, and nothing else.
    if (peer.counted > peer.taken) {
        const std::string records =
            peer.counted == 1 ? "its record" : std::to_string(peer.counted - peer.taken) + " of its " + std::to_string(peer.counted) + " records";
        throw std::runtime_error(name + " was not ready to start" + within + ": " + records +
                                 " of the sessions its run plays ('S'), which a host sends before it announces its start, never came");
    }
    throw std::runtime_error(name + " was not ready to start" + within);
}

std::vector<uint16_t> AwaitPeers(std::ostream& err, const PeerLink& link, const char* what, std::chrono::milliseconds patience,
                                 const std::function<std::vector<uint16_t>(std::optional<std::chrono::milliseconds>)>& wait) {
    const std::chrono::milliseconds first = std::min(patience, std::chrono::milliseconds(1000));
    // One wait, paced by the whole patience, that first returns to say whom it waits for.
    std::vector<uint16_t> awaited = wait(first);
    if (awaited.empty() || first == patience || link.Stopped()) return awaited;
    Say(err, "waiting for " + PortList(awaited) + " " + what);
    return wait(std::nullopt);
}

void AnnounceLinked(PeerLink& link) {
    if (const HostOpponent* local = TheWorld().gameplay.LocalHuman()) link.SetLocalPersona(local->personaId);
    link.SetEvent(TheWorld().server.Playing());
}

void StartLinkedRun(HostContext& context, std::chrono::steady_clock::time_point started) {
    PeerLink& link = *context.link;
    NetState& net = TheWorld().net;
    AnnounceLinked(link);
    // The start ends by --start-timeout from this host's own start, whatever the peers do.
    link.SetDeadline(started + context.options.startTimeout);
    const std::chrono::milliseconds patience = context.options.startTimeout;
    const std::vector<uint16_t> silent = AwaitPeers(context.err, link, "to start", patience, [&](std::optional<std::chrono::milliseconds> noteAfter) {
        return link.AwaitFrame(-1, net, patience, noteAfter);
    });
    link.SetDeadline(std::nullopt);
    RefuseOwnPlayer(link);
    RefuseLateJoin(link);
    if (!link.Stopped()) RefuseNoRun(link, silent, context.options.startTimeout, true);
    LoseGonePeers(context, 0, false);
}

bool AwaitLinkedFrame(HostContext& context, int64_t frame, int64_t framesRun, int64_t frames) {
    PeerLink& link = *context.link;
    NetState& net = TheWorld().net;
    const std::chrono::milliseconds patience = context.options.peerTimeout;
    AnnounceLinked(link);
    // Each peer silent for the patience is lost, and the wait goes on for the others.
    std::vector<uint16_t> silent;
    do {
        silent = AwaitPeers(context.err, link, "to finish a frame", patience, [&](std::optional<std::chrono::milliseconds> noteAfter) {
            return link.AwaitFrame(frame, net, patience, noteAfter);
        });
        if (link.Stopped()) return false;
        RefuseOwnPlayer(link);
        // A peer whose run was done before any frame was shared is gone, whether this host ran
        // out of patience with it first or it gave this host up first.
        std::vector<uint16_t> gone = silent;
        for (const PeerState& peer : link.PeerStates())
            if (peer.doneBeforeStart && peer.gaveUp && !peer.lost) gone.push_back(peer.port);
        RefuseNoRun(link, gone, patience, false);
        // This host's word of the frame, told to the peers now, and theirs that came.
        if (context.sessions != nullptr) context.sessions->Take();
        LoseSilentPeers(context, silent, framesRun);
        LoseGonePeers(context, framesRun, false);
        // A peer that is done while this host has frames to run has left the session.
        if (framesRun < frames) LosePeers(context, PeersLeftMidEvent(link), framesRun, Loss::Left);
    } while (!silent.empty());
    return !link.Stopped();
}

void FinishLinkedRun(HostContext& context, int64_t framesRun) {
    PeerLink& link = *context.link;
    NetState& net = TheWorld().net;
    const std::chrono::milliseconds patience = context.options.peerTimeout;
    // Once stopped, this says so and waits for no one.
    std::vector<uint16_t> silent;
    do {
        silent = AwaitPeers(context.err, link, "to finish", patience,
                            [&](std::optional<std::chrono::milliseconds> noteAfter) { return link.Finish(net, patience, noteAfter); });
        if (link.Stopped()) return;
        LoseSilentPeers(context, silent, framesRun);
        LoseGonePeers(context, framesRun, true);
    } while (!silent.empty());
}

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
                                 (local != nullptr ? Latin1ToUtf8(local->name) + ", " : std::string()) + "persona " +
                                 (local != nullptr ? std::to_string(local->personaId) : std::string("?")) +
                                 "): each linked host needs a scenario with a local player of its own");
    }
}

}  // namespace gchost
