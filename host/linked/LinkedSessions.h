#pragma once
// The event sessions a linked host plays, as it compares them with its peers.
//
// Each host tells its peers, as the link starts, the sessions its run plays ('S': those its
// script enters on the frames it runs); in every 'F', the event it plays now as the module reads
// it (PlayedEvent); and each verdict its game-server stand-in sends for a race or a team escape
// ('V'). What one session needs to be compared is kept for that session alone, from the first
// word of it to the comparison, and then only the outcome:
// - the event's terms (laps as raced, route, records, the stand-in's script) as both hosts
//   said them of the same frame, once both play the session: a difference fails the run at once;
// - its entrants (the human players the event took, of any kind of event), once both hosts
//   have told them (whenever each word came): a difference, players lost with their hosts on
//   either side aside, fails the run at once;
// - those of its entrants that left the session but with their host, as each host said them
//   last (its event over, or another event played): a difference is kept;
// - its verdicts, as soon as both are held, whichever came last: a difference is kept, and so
//   is a verdict that does not name a player owed to it as it comes. The human players its event
//   took here, whom that verdict owes, are kept until it has come (however late), or until none
//   can come: this host's word of the session is its last and its stand-in awaits no verdict of it.
// A difference kept fails the run whatever happens after, the peer's loss included. A verdict
// told for a session this host's run never plays is not kept (it is counted), and can take
// the place of none it does: each session has its own place, made when the scenario is read.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "net/ArbitrationRelay.h"
#include "net/PeerLink.h"

namespace gchost {

class LinkedSessions {
public:
    /// What became of the verdicts the peers told.
    struct Counts {
        uint64_t verdicts = 0;            // kept for a session this host plays, until compared
        uint64_t droppedNotAVerdict = 0;  // bodies that do not read as a verdict
        uint64_t droppedUnplayed = 0;     // of a session this host's run never plays
        uint64_t droppedCompared = 0;     // told again once that session's verdicts were compared
    };

    /// The sessions this host's run enters (its script's, on the frames it runs; any order), and
    /// the link to the peers, which outlives this.
    LinkedSessions(const PeerLink& link, const std::vector<int64_t>& sessions);
    ~LinkedSessions();
    LinkedSessions(const LinkedSessions&) = delete;
    LinkedSessions& operator=(const LinkedSessions&) = delete;

    /// The bodies of the 'S' records that tell the peers the sessions this host's run plays:
    /// their ids (int64_t each, little-endian), at most PeerLink::kMaxArbitration bytes a
    /// body; none for a run that plays no session.
    [[nodiscard]] std::vector<std::vector<uint8_t>> SessionsToTell() const;
    /// A peer's 'S' body: the sessions of it that this host's run plays too are played by
    /// that peer's run (those of an earlier run on its port are forgotten). False, and nothing
    /// kept, for a body that is no list of sessions.
    bool Plays(uint16_t peer, std::span<const uint8_t> body);

    /// Takes the words the link holds that were not taken yet: this host's latest (what its
    /// latest 'F' says), then each peer's of the frames after the last taken, in order, also
    /// those a peer said before it was lost or gave this host up (the link takes no word of it
    /// after that). Throws as Said and Heard do.
    void Take();
    /// This host's word of the frame it finished last (its latest 'F'). Throws
    /// std::runtime_error when the entrants of a session differ from a peer's (below).
    void Said(const PlayedEvent& ours);
    /// A linked peer's word of a frame: the session it names is one the peer plays. The entrants
    /// are compared once both hosts have told them, and those that left once both words are
    /// their last of the session. Throws std::runtime_error, naming the peer, what differs and
    /// both values, when the entrants differ.
    void Heard(uint16_t peer, const PlayedEvent& theirs);
    /// The event's terms as a linked peer and this host said them of the same frame: once both
    /// play one session that this host plays, its laps as raced, route, records and game-server
    /// script must be alike. Throws std::runtime_error naming the peer, what differs and both
    /// values.
    void Compare(uint16_t peer, const PlayedEvent& theirs, const PlayedEvent& ours) const;
    /// A verdict this host's stand-in sends (a route's or a team escape's): compared with each
    /// peer's that is here, and checked to name every player owed to it now (each remote entrant
    /// whose host is linked, and the player of each linked peer that plays the session).
    void Held(const HeldVerdict& verdict);
    /// A verdict a peer told (its body): kept until this host's of the same session is here to
    /// compare. False, counted, for a body that is no verdict, a session the run never
    /// plays, or one whose verdicts were compared already.
    bool Told(uint16_t peer, std::span<const uint8_t> body);

    /// Why this host's run is no longer a linked one once that peer has given it up: a session
    /// that peer's run plays (its 'S' told it, its word named it, or it told its verdict) is
    /// under way here, still to come here, or its verdicts were not compared yet; nothing when
    /// no such session is left.
    [[nodiscard]] std::optional<std::string> Unsettled(uint16_t peer) const;
    /// The differences seen so far, one line each.
    [[nodiscard]] const std::vector<std::string>& Differences() const { return differences_; }
    /// What a run that ran its frames lacks at its end, one line each, of each peer still
    /// linked: a session it plays that this host plays none under (once this host entered an
    /// event), a verdict this host's record waits for that never came, and a verdict only one of
    /// the two holds. The players who left are compared by the last words each said (a
    /// difference joins Differences()).
    [[nodiscard]] std::vector<std::string> AtEnd();
    /// The key of the event this host played under a session it entered; nothing for another.
    [[nodiscard]] std::optional<uint32_t> KeyOf(int64_t session) const;
    /// The words and verdicts kept (this host's and the peers'), each until it is compared, and
    /// whom each of this host's verdicts owes, until it came or none can.
    [[nodiscard]] size_t Kept() const;
    [[nodiscard]] const Counts& VerdictCounts() const { return counts_; }

private:
    struct Session;
    struct PeerSession;
    Session* Find(int64_t session);
    const Session* Find(int64_t session) const;
    [[nodiscard]] size_t IndexOf(uint16_t peer) const;
    /// The verdicts of the session with that peer, once both are here.
    void CompareVerdicts(Session& session, size_t peer);
    /// The entrants of the session with that peer, once both told them.
    void CompareEntrants(Session& session, size_t peer);
    /// The players who left, once both words of the session are the last (or `atEnd`).
    void CompareLeft(Session& session, size_t peer, bool atEnd);
    /// Lets go of what the session no longer needs.
    void Release(Session& session);
    /// Forgets what an earlier run on the peer's port told (its sessions, the frames of its
    /// words taken) once a later run took its place (before any frame was shared).
    void FollowRun(size_t peer);

    const PeerLink& link_;
    std::vector<Session> sessions_;       // by session id
    int64_t said_ = 0;                    // the session of this host's latest word
    std::vector<int64_t> heard_;          // and of each peer's (parallel to the link's peers)
    std::vector<int64_t> taken_;          // the frame of each peer's latest word taken
    std::vector<std::optional<uint64_t>> runs_;  // the run of each peer whose words and sessions those are
    std::vector<std::string> differences_;
    Counts counts_;
};

}  // namespace gchost
