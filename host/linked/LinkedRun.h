#pragma once
// What a linked host promises, beside the link (net/PeerLink.h) and the game-server stand-in
// (server/GameServer.h): the run's refusals (a peer that plays this machine's player, a host
// that cannot join a run under way, a peer that never came), the lost-peer rules (a peer
// silent for the patience, gone mid-event, started again, or that gave this host up), and the
// run's waits that apply them. The sessions it plays with its peers are compared in
// linked/LinkedSessions.h.

#include <chrono>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace gchost {

class PeerLink;
struct HostContext;
struct PeerState;
struct HostOpponent;

/// "127.0.0.1:40001, 127.0.0.1:40002".
std::string PortList(const std::vector<uint16_t>& ports);
/// "30 s", "0.25 s".
std::string PatienceText(std::chrono::milliseconds patience);

/// The peer's players this host drives a copy of: the remote human with the persona id the
/// peer announced; for a peer that announced none, every remote human no other peer claims.
std::vector<HostOpponent*> PlayersOf(const PeerLink& link, uint16_t port);
/// The name the session knows a human player by (UTF-8), as it knew it last, also once it
/// left; empty when it knows none.
std::string KnownName(int64_t persona);
/// A player by the name the session knows it by: "Rival (persona 4294967302)".
std::string PlayerCalled(int64_t persona);

/// Why a peer is given up, and its name in the account (LostPeer::reason).
enum class Loss {
    Silent,        // no progress for the peer timeout
    Left,          // done while its player is still in an event here
    Restarted,     // it started a new run on its port
    GaveUp,        // it gave this host up
    ThisHostLeft,  // it gave this host up after this host was done: it plays on without this host
    Count
};

/// The peers that have left the run (said they are done) while a player of theirs is still
/// in an event here: they leave as if their connection had dropped.
std::vector<uint16_t> PeersLeftMidEvent(const PeerLink& link);
/// How a failure names a peer that has given this host up: "peer link: 127.0.0.1:40002 gave
/// this host up after its frame 302" (by its word, its frames counted as this host counts its
/// own: after 302 frames), or, when this host was away longer than that peer's patience and the
/// peer made no progress with it since (PeerState::awayFor), "peer link: this host was away
/// (its frames not run) for 3.1 s, longer than 127.0.0.1:40002's patience of 1 s, and that peer
/// made no progress with it since: it has given this host up".
std::string GaveUpText(const PeerState& peer);
/// Declares the peers lost and, unless this host left first, has their players leave the
/// session, as the engine does when a player's connection drops; the run goes on for
/// everyone else. The words they said before are taken first (LinkedSessions::Take). Each loss
/// is told on stderr (a peer that left, with what its 'D' said) and kept for the account; the
/// players lost leave with their host (GameServer::lostPlayers).
void LosePeers(HostContext& context, const std::vector<uint16_t>& ports, int64_t framesRun, Loss why);
/// Loses the peers silent for the patience (LosePeers, Loss::Silent). A peer whose patience
/// this host was away longer than, and which made no progress with it since (PeerState::
/// awayFor), has given this host up as far as this host can tell, though no word of it came:
/// each lost the other, and, as when a peer this host lost says it gave this host up in turn,
/// a session that peer's run plays not yet settled with it (LinkedSessions::Unsettled) fails the
/// run, whether or not this host has run its frames.
void LoseSilentPeers(HostContext& context, const std::vector<uint16_t>& ports, int64_t framesRun);
/// Loses the peers that started again or gave this host up; `done`: this host has run its
/// frames, so a peer that gave it up plays on without it. A peer that gave this host up while
/// it has frames to run, with a session its run plays under way here, still to come or its
/// verdicts not yet compared (LinkedSessions::Unsettled), fails the run once it is lost, naming
/// the peer and its frame: what this host plays of that event from then on is its own alone.
/// So does a peer this host lost itself that says it gave this host up in turn (a link cut
/// both ways, then whole again: neither stayed), whether or not this host has run its frames.
void LoseGonePeers(HostContext& context, int64_t framesRun, bool done);
/// Fails the run when a peer has given this host up before its first frame: the peer gave this
/// very run up (after its frame 0 at the most, as far as this run could pace it: it waited for
/// this host longer than its patience, as when this host was stopped or too slow), or it is in a
/// run already under way (it ran further, with a host this host's port had before it started
/// again), or, when it had run no frame, it gave this host's run up before any began.
void RefuseLateJoin(const PeerLink& link);
/// Fails the run when peers are still awaited after `patience` (at the start: by the
/// deadline, `patience` after this host's own start), naming the one whose doing it was: a
/// port that holds a host of another build (it speaks only another datagram layout) or sends
/// this host's own datagrams back; a peer whose run was done before any frame was shared (it
/// failed its start, was stopped, ran its frames, or timed out waiting for this host) and no
/// new run came on its port; at the start, a peer never heard. A peer that only timed out
/// waiting for another peer this host awaits too is named only when no other is. The host
/// says it gave up waiting for that peer.
void RefuseNoRun(PeerLink& link, const std::vector<uint16_t>& awaited, std::chrono::milliseconds patience, bool atStart);
/// Fails the run when a peer announced this machine's own player, or two peers one player:
/// both machines would then run one player, and every verdict would list it twice.
void RefuseOwnPlayer(const PeerLink& link);

// The linked run's waits, as a run (runtime/HostApp.cpp) makes them: before the first frame,
// after each frame and after the last. Each announces this host's player and the event it
// plays now, waits, and applies the rules above to what it heard; a failure throws
// std::runtime_error with the run's error line.

/// Waits for the peers with `wait` (a PeerLink wait of the patience, taking the time after which
/// it returns early, if any): after a second of a peer's silence (or the patience, if shorter),
/// notes on `err` the peers still awaited, unless the link's stop test ended it, and goes on with
/// the same wait. Returns the peers still awaited after `patience` of silence.
std::vector<uint16_t> AwaitPeers(std::ostream& err, const PeerLink& link, const char* what, std::chrono::milliseconds patience,
                                 const std::function<std::vector<uint16_t>(std::optional<std::chrono::milliseconds>)>& wait);
/// Tells the peers, in every announcement from now on, this machine's local player and the
/// event it plays now as it races it.
void AnnounceLinked(PeerLink& link);
/// Before the first frame: waits until every peer is there, by --start-timeout from `started`
/// (this host's own start) whatever the peers do, then refuses what cannot be a linked run
/// (RefuseOwnPlayer, RefuseLateJoin, RefuseNoRun) and loses the peers gone.
void StartLinkedRun(HostContext& context, std::chrono::steady_clock::time_point started);
/// After frame `frame` (`framesRun` of `frames` run): waits until every peer has finished it,
/// each peer silent for the patience lost and the wait going on for the others, and loses the
/// peers gone or left mid-event. False when a stop signal ended the wait.
bool AwaitLinkedFrame(HostContext& context, int64_t frame, int64_t framesRun, int64_t frames);
/// After the last frame (`framesRun` run, or fewer when stopped): says this host is done and
/// waits until every peer is done, losing the silent and the gone as it goes.
void FinishLinkedRun(HostContext& context, int64_t framesRun);

}  // namespace gchost
