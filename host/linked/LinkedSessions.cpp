#include "linked/LinkedSessions.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "linked/LinkedRun.h"
#include "net/GameplayRecord.h"
#include "runtime/HostApp.h"
#include "runtime/RunAccount.h"
#include "world/World.h"

namespace gchost {

/// What one peer said of one session, each kept until it is compared.
struct LinkedSessions::PeerSession {
    bool scripted = false;                // its run plays the session, as its 'S' told
    bool played = false;                  // its word named the session, or it told a verdict of it
    std::unique_ptr<PlayedEvent> word;    // its latest word of the session
    bool last = false;                    // that word is its last of the session: its event is over, or it plays another
    std::unique_ptr<HeldVerdict> told;    // its verdict
    const char* toldRoot = nullptr;       // the kind of verdict it told, once it did
    bool verdictsCompared = false, entrantsCompared = false, leftCompared = false;
};

/// One session this host's run plays: what this host said and holds of it, and each peer's.
struct LinkedSessions::Session {
    int64_t id = 0;
    bool entered = false;                 // this host has said it plays it
    uint32_t key = 0;                     // the event it plays under it
    std::unique_ptr<PlayedEvent> word;    // this host's latest word of it
    bool last = false;                    // and that is its last
    bool compared = false;                // and every linked peer's last word was compared with it
    std::unique_ptr<HeldVerdict> held;    // this host's verdict
    const char* heldRoot = nullptr;       // the kind of verdict this host held, once it did
    std::unique_ptr<std::vector<int64_t>> owes;  // the human players its event took here: whom its verdict must name, until it came or none can
    std::vector<PeerSession> peers;       // parallel to the link's peers
};

namespace {

std::string At(uint16_t port) { return "127.0.0.1:" + std::to_string(port); }

/// A verdict's kind as a text that lives for the run, so that a session keeps no copy of it.
const char* KindOf(const std::string& root) {
    for (const char* kind : {"RouteEventResult", "TeamEscapeEventResult"})
        if (root == kind) return kind;
    return "verdict";
}

/// "Player (persona 4294967301), persona 4294967303": the players by the names this machine
/// knows them by.
std::string PlayersText(const std::vector<int64_t>& players) {
    if (players.empty()) return "no player";
    std::string text;
    for (int64_t persona : players) {
        const std::string name = KnownName(persona);
        text += (text.empty() ? "" : ", ") + (name.empty() ? "" : name + " (") + "persona " + std::to_string(persona) + (name.empty() ? "" : ")");
    }
    return text;
}

/// Whether this host's stand-in awaits a verdict of the session to compare (it has sent the
/// session's record); a pursuit's verdict is about this host's player alone, never compared.
bool VerdictAwaited(int64_t session) {
    const std::vector<std::pair<int64_t, std::string>> awaited = TheWorld().server.AwaitedVerdicts();
    return std::any_of(awaited.begin(), awaited.end(), [&](const auto& kept) { return kept.first == session && kept.second != "PursuitEventResult"; });
}

/// "0x00c0ffee00c0ffee"
std::string DigestText(uint64_t digest) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%016llx", static_cast<unsigned long long>(digest));
    return text;
}

/// The players of a list but those lost with their host on either side, in order.
std::vector<int64_t> Without(const std::vector<int64_t>& players, const PlayedEvent& a, const PlayedEvent& b) {
    std::vector<int64_t> kept;
    for (int64_t persona : players) {
        const bool lost = std::find(a.lost.begin(), a.lost.end(), persona) != a.lost.end() ||
                          std::find(b.lost.begin(), b.lost.end(), persona) != b.lost.end();
        if (!lost) kept.push_back(persona);
    }
    return kept;
}

/// An entrant's result in a verdict: "rank 2, kReason_CrossedFinish, 49.783 s"; "not named".
std::string ResultText(const HeldVerdict* verdict, int64_t persona) {
    if (verdict != nullptr)
        for (const HeldVerdict::Entrant& entrant : verdict->entrants) {
            if (entrant.personaId != persona) continue;
            char time[32];
            std::snprintf(time, sizeof time, "%.3f s", static_cast<double>(entrant.durationInMilliseconds) / 1000.0);
            return "rank " + std::to_string(entrant.ranking) + ", " + FinishReasonName(entrant.finishReason) + ", " + time;
        }
    return "not named";
}

/// "… plays event events.sprint (0x…) under session 900 with other <field>: <there> there;
/// <here> here: linked hosts define each event they play alike".
[[noreturn]] void Differs(uint16_t peer, const PlayedEvent& theirs, const std::string& field, const std::string& there, const std::string& here) {
    throw std::runtime_error("peer link: " + At(peer) + " plays event " + KeyText(theirs.key) + " under session " + std::to_string(theirs.session) +
                             " with other " + field + ": " + there + " there; " + here + " here: linked hosts define each event they play alike");
}

}  // namespace

LinkedSessions::LinkedSessions(const PeerLink& link, const std::vector<int64_t>& sessions) : link_(link) {
    std::vector<int64_t> ids = sessions;
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    ids.erase(std::remove(ids.begin(), ids.end(), 0), ids.end());  // session 0 is no event
    sessions_.resize(ids.size());
    for (size_t i = 0; i < ids.size(); ++i) {
        sessions_[i].id = ids[i];
        sessions_[i].peers.resize(link.Peers().size());
    }
    heard_.assign(link.Peers().size(), 0);
    taken_.assign(link.Peers().size(), PeerState::kUnheard);
    runs_.assign(link.Peers().size(), std::nullopt);
}

LinkedSessions::~LinkedSessions() = default;

LinkedSessions::Session* LinkedSessions::Find(int64_t session) {
    const auto it = std::lower_bound(sessions_.begin(), sessions_.end(), session, [](const Session& s, int64_t id) { return s.id < id; });
    return it != sessions_.end() && it->id == session ? &*it : nullptr;
}

const LinkedSessions::Session* LinkedSessions::Find(int64_t session) const { return const_cast<LinkedSessions*>(this)->Find(session); }

size_t LinkedSessions::IndexOf(uint16_t peer) const {
    const std::vector<uint16_t>& ports = link_.Peers();
    return static_cast<size_t>(std::find(ports.begin(), ports.end(), peer) - ports.begin());
}

std::vector<std::vector<uint8_t>> LinkedSessions::SessionsToTell() const {
    constexpr size_t kPerBody = PeerLink::kMaxArbitration / 8;
    std::vector<std::vector<uint8_t>> bodies;
    for (size_t i = 0; i < sessions_.size(); ++i) {
        if (i % kPerBody == 0) bodies.emplace_back();
        AppendLittleEndian64(bodies.back(), static_cast<uint64_t>(sessions_[i].id));
    }
    return bodies;
}

void LinkedSessions::FollowRun(size_t peer) {
    const std::optional<uint64_t> run = link_.PeerStates()[peer].run;
    if (runs_[peer] == run) return;
    runs_[peer] = run;
    taken_[peer] = PeerState::kUnheard;
    for (Session& session : sessions_) session.peers[peer].scripted = false;
}

bool LinkedSessions::Plays(uint16_t port, std::span<const uint8_t> body) {
    const size_t peer = IndexOf(port);
    if (peer >= runs_.size() || body.empty() || body.size() % 8 != 0) return false;
    FollowRun(peer);
    // Only the sessions this host plays are kept: whatever a peer tells, it keeps nothing more.
    for (size_t at = 0; at < body.size(); at += 8)
        if (Session* session = Find(static_cast<int64_t>(*ReadLittleEndian64(body, at)))) session->peers[peer].scripted = true;
    return true;
}

void LinkedSessions::Take() {
    Said(link_.Event());
    const std::vector<PeerState>& peers = link_.PeerStates();
    for (size_t peer = 0; peer < peers.size() && peer < taken_.size(); ++peer) {
        FollowRun(peer);
        for (const int64_t at : {peers[peer].earlierEventFrame, peers[peer].eventFrame})
            if (at != PeerState::kUnheard && at > taken_[peer]) {
                taken_[peer] = at;
                Heard(peers[peer].port, *peers[peer].EventAt(at));
            }
    }
}

void LinkedSessions::Said(const PlayedEvent& ours) {
    // This host's word of the session it played before is its last.
    if (said_ != ours.session) {
        if (Session* before = Find(said_)) {
            before->last = true;
            for (size_t peer = 0; peer < before->peers.size(); ++peer) CompareLeft(*before, peer, false);
            Release(*before);
        }
        said_ = ours.session;
    }
    Session* session = Find(ours.session);
    if (session == nullptr) return;
    session->entered = true;
    session->key = ours.key;
    if (session->compared) return;  // its last word was compared: what it says on (it may name the session for long) changes nothing
    // Whom its verdict owes: the players its event took, from the first word that tells them
    // (they do not change).
    if (ours.entrants && (session->word == nullptr || !session->word->entrants))
        session->owes = std::make_unique<std::vector<int64_t>>(*ours.entrants);
    if (session->word == nullptr || !(*session->word == ours)) session->word = std::make_unique<PlayedEvent>(ours);
    session->last = session->last || ours.over;
    for (size_t peer = 0; peer < session->peers.size(); ++peer) {
        CompareEntrants(*session, peer);
        CompareLeft(*session, peer, false);
    }
    Release(*session);
}

void LinkedSessions::Heard(uint16_t port, const PlayedEvent& theirs) {
    const size_t peer = IndexOf(port);
    if (peer >= heard_.size()) return;
    // The peer's word of the session it played before is its last.
    if (heard_[peer] != theirs.session) {
        if (Session* before = Find(heard_[peer])) {
            before->peers[peer].last = true;
            CompareLeft(*before, peer, false);
            Release(*before);
        }
        heard_[peer] = theirs.session;
    }
    Session* session = Find(theirs.session);
    if (session == nullptr) return;
    PeerSession& said = session->peers[peer];
    said.played = true;
    if (said.leftCompared) return;  // all its words of the session were compared
    if (said.word == nullptr || !(*said.word == theirs)) said.word = std::make_unique<PlayedEvent>(theirs);
    said.last = said.last || theirs.over;
    CompareEntrants(*session, peer);
    CompareLeft(*session, peer, false);
    Release(*session);
}

void LinkedSessions::Compare(uint16_t peer, const PlayedEvent& theirs, const PlayedEvent& ours) const {
    if (theirs.session == 0 || ours.session != theirs.session || theirs.key != ours.key) return;
    if (theirs.laps != ours.laps) Differs(peer, theirs, "laps", std::to_string(theirs.laps), std::to_string(ours.laps));
    if (theirs.route != ours.route)
        Differs(peer, theirs, "route (its layout and every record reached from it, with their parents and triggers)", DigestText(theirs.route),
                DigestText(ours.route));
    if (theirs.records != ours.records)
        Differs(peer, theirs, "records (the event's and every one reached from it, with their parents and triggers)", DigestText(theirs.records),
                DigestText(ours.records));
    if (theirs.script != ours.script)
        Differs(peer, theirs, "game-server script (the notices it sends for the session)", DigestText(theirs.script), DigestText(ours.script));
}

void LinkedSessions::CompareEntrants(Session& session, size_t peer) {
    PeerSession& said = session.peers[peer];
    if (said.entrantsCompared || session.word == nullptr || said.word == nullptr || !session.word->entrants || !said.word->entrants) return;
    said.entrantsCompared = true;
    const PlayedEvent& ours = *session.word;
    const PlayedEvent& theirs = *said.word;
    // A player lost with its host on one side may still race on the other, or not yet be
    // lost there: its host's loss is the lost-peer rule's to settle, not a difference.
    const std::vector<int64_t> here = Without(*ours.entrants, ours, theirs), there = Without(*theirs.entrants, ours, theirs);
    if (here != there) Differs(link_.Peers()[peer], theirs, "players", PlayersText(there), PlayersText(here));
}

void LinkedSessions::CompareLeft(Session& session, size_t peer, bool atEnd) {
    PeerSession& said = session.peers[peer];
    if (said.leftCompared || session.word == nullptr || said.word == nullptr) return;
    if (!atEnd && !(session.last && said.last)) return;
    said.leftCompared = true;
    const PlayedEvent& ours = *session.word;
    const PlayedEvent& theirs = *said.word;
    const std::vector<int64_t> here = Without(ours.left, ours, theirs), there = Without(theirs.left, ours, theirs);
    if (here != there)
        differences_.push_back("peer link: session " + std::to_string(session.id) + "'s players who left it differ: " + PlayersText(here) +
                               " here, " + PlayersText(there) + " at " + At(link_.Peers()[peer]) +
                               ": a player leaves an event on every linked host that plays it, or on none");
    said.word.reset();
}

void LinkedSessions::Held(const HeldVerdict& verdict) {
    Session* session = Find(verdict.eventSessionId);
    if (session == nullptr) return;
    session->held = std::make_unique<HeldVerdict>(verdict);
    session->heldRoot = KindOf(verdict.root);
    // The players it must name now: each remote entrant whose host is still linked (one no
    // peer plays included), and the player of each linked peer that plays the session.
    const std::vector<PeerState>& peers = link_.PeerStates();
    const HostOpponent* local = TheWorld().gameplay.LocalHuman();
    std::vector<std::pair<int64_t, std::string>> owed;
    auto owe = [&](int64_t persona, std::string called) {
        if ((local != nullptr && persona == local->personaId) ||
            std::any_of(owed.begin(), owed.end(), [&](const auto& kept) { return kept.first == persona; }))
            return;
        owed.emplace_back(persona, std::move(called));
    };
    const std::vector<int64_t>& lost = TheWorld().server.lostPlayers;
    if (session->owes != nullptr)
        for (int64_t persona : *session->owes) {
            if (std::find(lost.begin(), lost.end(), persona) != lost.end()) continue;
            const auto host = std::find_if(peers.begin(), peers.end(), [&](const PeerState& peer) { return peer.persona == persona; });
            if (host == peers.end()) owe(persona, PlayerCalled(persona) + ", whom no linked peer plays");
            else if (host->Linked()) owe(persona, At(host->port) + "'s player " + PlayerCalled(persona));
        }
    for (size_t peer = 0; peer < peers.size(); ++peer)
        if (peers[peer].Linked() && peers[peer].persona && session->peers[peer].played)
            owe(*peers[peer].persona, At(peers[peer].port) + "'s player " + PlayerCalled(*peers[peer].persona));
    for (const auto& [persona, called] : owed)
        if (std::none_of(verdict.entrants.begin(), verdict.entrants.end(),
                         [persona = persona](const HeldVerdict::Entrant& entrant) { return entrant.personaId == persona; }))
            differences_.push_back("peer link: the verdict " + verdict.root + " for session " + std::to_string(verdict.eventSessionId) +
                                   " does not name " + called);
    for (size_t peer = 0; peer < session->peers.size(); ++peer) CompareVerdicts(*session, peer);
    Release(*session);
}

bool LinkedSessions::Told(uint16_t port, std::span<const uint8_t> body) {
    std::optional<HeldVerdict> verdict = DecodeVerdict(body);
    if (!verdict) {
        ++counts_.droppedNotAVerdict;
        return false;
    }
    Session* session = Find(verdict->eventSessionId);
    const size_t peer = IndexOf(port);
    if (session == nullptr || peer >= session->peers.size()) {
        ++counts_.droppedUnplayed;
        return false;
    }
    PeerSession& said = session->peers[peer];
    if (said.verdictsCompared) {
        ++counts_.droppedCompared;
        return false;
    }
    ++counts_.verdicts;
    said.played = true;
    said.toldRoot = KindOf(verdict->root);
    said.told = std::make_unique<HeldVerdict>(std::move(*verdict));
    CompareVerdicts(*session, peer);
    Release(*session);
    return true;
}

void LinkedSessions::CompareVerdicts(Session& session, size_t peer) {
    PeerSession& said = session.peers[peer];
    if (said.verdictsCompared || session.held == nullptr || said.told == nullptr) return;
    said.verdictsCompared = true;
    const std::unique_ptr<HeldVerdict> there = std::move(said.told);
    const HeldVerdict& here = *session.held;
    if (here == *there) return;
    const uint16_t port = link_.Peers()[peer];
    const std::string name = At(port);
    const std::string differ = "peer link: session " + std::to_string(session.id) + "'s verdicts differ";
    std::vector<int64_t> personas;
    for (const HeldVerdict* verdict : {&here, static_cast<const HeldVerdict*>(there.get())})
        for (const HeldVerdict::Entrant& entrant : verdict->entrants)
            if (std::find(personas.begin(), personas.end(), entrant.personaId) == personas.end()) personas.push_back(entrant.personaId);
    bool named = false;
    for (int64_t persona : personas) {
        const std::string ours = ResultText(&here, persona), theirs = ResultText(there.get(), persona);
        if (ours == theirs) continue;
        named = true;
        // Why, where this host knows it: its game server gave up waiting for that player's
        // record, or the peer raced the event over other laps or another route than it said.
        std::string cause;
        const PeerState& state = link_.PeerStates()[peer];
        const std::optional<GameServer::GaveUpWaiting> gaveUp =
            ours == "not named" && state.persona == persona ? TheWorld().server.GaveUpWaitingFor(port, session.id) : std::nullopt;
        if (gaveUp)
            cause = ": this host's game server gave up waiting for the record of " + name + " at frame " + std::to_string(gaveUp->frame) + ", " +
                    std::to_string(GameServer::kPeerWaitFrames) + " frames after this host's own, and " +
                    (gaveUp->cameAt ? "it came at frame " + std::to_string(*gaveUp->cameAt) : std::string("it had not come by then"));
        else if (session.word != nullptr && said.word != nullptr && said.word->laps != session.word->laps)
            cause = ": the peer raced it over other laps: " + std::to_string(said.word->laps) + " there, " + std::to_string(session.word->laps) + " here";
        else if (session.word != nullptr && said.word != nullptr && said.word->route != session.word->route)
            cause = ": the peer raced it over another route (its layout and every record reached from it)";
        differences_.push_back(differ + " on " + PlayerCalled(persona) + ": " + ours + " here, " + theirs + " at " + name + cause);
    }
    if (!named) differences_.push_back(differ + ": " + here.root + " here, " + there->root + " at " + name);
}

void LinkedSessions::Release(Session& session) {
    // This host's verdict and last word are kept until every linked peer has compared them.
    const std::vector<PeerState>& peers = link_.PeerStates();
    bool verdicts = true, words = true;
    for (size_t peer = 0; peer < session.peers.size(); ++peer) {
        if (!peers[peer].Linked()) continue;
        verdicts = verdicts && session.peers[peer].verdictsCompared;
        words = words && session.peers[peer].leftCompared;
    }
    if (verdicts) session.held.reset();
    if (words && session.last) {
        session.word.reset();
        session.compared = true;
    }
    // Whom its verdict owes, until that verdict has come (however late), or none can come: this
    // host's word of the session is its last, and its stand-in awaits no verdict of it.
    if (session.owes != nullptr && (session.heldRoot != nullptr || (session.last && !VerdictAwaited(session.id)))) session.owes.reset();
}

std::optional<std::string> LinkedSessions::Unsettled(uint16_t port) const {
    const size_t peer = IndexOf(port);
    if (peer >= heard_.size()) return std::nullopt;
    const std::string gaveUp = GaveUpText(link_.PeerStates()[peer]);
    // The sessions that peer's run plays: those its 'S' told, and any its word named or whose
    // verdict it told.
    auto theirs = [peer](const Session& session) { return session.peers[peer].scripted || session.peers[peer].played; };
    auto event = [](const Session& session) { return "event " + KeyText(session.key) + " under session " + std::to_string(session.id); };
    const Session* current = Find(said_);
    if (current != nullptr && current->entered && !current->last && theirs(*current))
        return gaveUp + ", while the " + event(*current) + ", which it raced with this host, was under way here: what this host plays of it from " +
               "then on, and its verdict, are its own alone";
    for (const Session& session : sessions_) {
        if (!theirs(session)) continue;
        if (!session.entered)
            return gaveUp + ", before this host played the event under session " + std::to_string(session.id) + ", which its run plays too: " +
                   "what this host plays of it, and its verdict, would be its own alone";
        // This host's verdict held (it is let go once every peer still linked has compared it) or awaited.
        if ((session.heldRoot != nullptr || VerdictAwaited(session.id)) && !session.peers[peer].verdictsCompared)
            return gaveUp + ", before the verdicts of the " + event(session) + ", which it raced with this host, were compared: this host's " +
                   "verdict of it is its own alone";
    }
    return std::nullopt;
}

std::vector<std::string> LinkedSessions::AtEnd() {
    std::vector<std::string> mistakes;
    const std::vector<PeerState>& peers = link_.PeerStates();
    const bool entered = std::any_of(sessions_.begin(), sessions_.end(), [](const Session& session) { return session.entered; });
    // A peer that plays an event under a session this host plays none under, once it entered one.
    for (const PeerState& peer : peers) {
        const Session* session = Find(peer.event.session);
        if (peer.Linked() && peer.event.session != 0 && entered && (session == nullptr || !session->entered))
            mistakes.push_back("peer link: " + At(peer.port) + " plays event " + KeyText(peer.event.key) + " under session " +
                               std::to_string(peer.event.session) + ", this host plays no event under that session");
    }
    // Every event this host entered that sent its record has its verdict, whoever it is owed
    // to; one that did not come names the peers whose records it waited for, and what each did.
    const GameServer& server = TheWorld().server;
    for (const auto& [id, root] : server.AwaitedVerdicts()) {
        if (root == "PursuitEventResult") continue;  // about this host's player alone
        const std::vector<uint16_t> relayed = server.RelayedFor(id);
        std::string waited;
        for (const PeerState& peer : peers) {
            if (!peer.Linked() || std::find(relayed.begin(), relayed.end(), peer.port) != relayed.end()) continue;
            const std::string what = peer.event.session == 0    ? "which entered no event"
                                     : peer.event.session != id ? "which plays event " + KeyText(peer.event.key) + " under session " +
                                                                      std::to_string(peer.event.session)
                                                                : "which plays it and sent no record by the end";
            waited += (waited.empty() ? "" : "; ") + At(peer.port) + ", " + what;
        }
        mistakes.push_back("peer link: no verdict came for session " + std::to_string(id) +
                           (waited.empty() ? ": every record it waited for was here, and the run ended before the game server answered"
                                           : ": it waited for the record of " + waited));
    }
    // A verdict only one of the two holds, and the players who left, as each said it last.
    for (Session& session : sessions_) {
        if (!session.entered) continue;
        for (size_t peer = 0; peer < session.peers.size(); ++peer) {
            PeerSession& said = session.peers[peer];
            if (!peers[peer].Linked() || !said.played) continue;
            if ((session.heldRoot == nullptr) != (said.toldRoot == nullptr)) {
                const bool here = session.heldRoot != nullptr;
                const std::string name = At(peers[peer].port);
                mistakes.push_back("peer link: session " + std::to_string(session.id) + "'s verdicts differ: " + (here ? "this host" : name) +
                                   " holds a " + std::string(here ? session.heldRoot : said.toldRoot) + " for it, " + (here ? name : "this host") +
                                   " none");
            }
            CompareLeft(session, peer, true);
        }
    }
    return mistakes;
}

std::optional<uint32_t> LinkedSessions::KeyOf(int64_t session) const {
    const Session* found = Find(session);
    if (found == nullptr || !found->entered) return std::nullopt;
    return found->key;
}

size_t LinkedSessions::Kept() const {
    size_t kept = 0;
    for (const Session& session : sessions_) {
        kept += (session.held != nullptr) + (session.word != nullptr) + (session.owes != nullptr);
        for (const PeerSession& said : session.peers) kept += (said.told != nullptr) + (said.word != nullptr);
    }
    return kept;
}

}  // namespace gchost
