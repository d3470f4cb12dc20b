#pragma once
// What a linked host promises, beside the link (net/PeerLink.h) and the game-server stand-in
// (server/GameServer.h): the run's refusals (a peer that plays this machine's player, a host
// that cannot join a run under way, a peer that never came), the lost-peer rules (a peer
// silent for the patience, gone mid-event, started again or that gave this host up) and the
// comparison of the verdicts linked hosts hold.

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace gchost {

class PeerLink;
struct HostContext;

/// "127.0.0.1:40001, 127.0.0.1:40002".
std::string PortList(const std::vector<uint16_t>& ports);
/// "30 s", "0.25 s".
std::string PatienceText(std::chrono::milliseconds patience);

/// Why a peer is given up, and its name in the account (LostPeer::reason).
enum class Loss {
    Silent,        // no progress for the peer timeout
    Left,          // done while its player is still in an event here
    Restarted,     // it started a new run on its port
    GaveUp,        // it gave this host up
    ThisHostLeft,  // it gave this host up after this host was done: it plays on without this host
    Count
};
/// What a linked run's verdicts lack, one line each: a run with any has failed.
std::vector<std::string> LinkedVerdictMistakes(const PeerLink& link);
/// The peers that have left the run (said they are done) while a player of theirs is still
/// in an event here: they leave as if their connection had dropped.
std::vector<uint16_t> PeersLeftMidEvent(const PeerLink& link);
/// Declares the peers lost and, unless this host left first, has their players leave the
/// session, as the engine does when a player's connection drops; the run goes on for
/// everyone else. Each loss is told on stderr and kept for the account.
void LosePeers(HostContext& context, const std::vector<uint16_t>& ports, int64_t framesRun, Loss why);
/// Loses the peers that started again or gave this host up; `done`: this host has run its
/// frames, so a peer that gave it up plays on without it.
void LoseGonePeers(HostContext& context, int64_t framesRun, bool done);
/// Fails the run when a peer has given this host up before its first frame.
void RefuseLateJoin(const PeerLink& link);
/// Fails the run when peers are still awaited after `patience`, naming the one whose doing
/// it was.
void RefuseNoRun(PeerLink& link, const std::vector<uint16_t>& awaited, std::chrono::milliseconds patience, bool atStart);
/// Fails the run when a peer announced this machine's own player.
void RefuseOwnPlayer(const PeerLink& link);

}  // namespace gchost
