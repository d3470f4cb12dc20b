/*
 * Plays the game server towards the module: it collects arbitration records, answers them with XML
 * verdicts, and sends scripted or confirming notices. Receive and ReceiveRelayed file records by
 * session and verdict root in pending_; Frame counts the delays down, has BuildVerdict rank and
 * pay the entrants, and passes each document to Send, which keeps and delivers it. PlaysEvent
 * opens the current event that AddsLaps, AskedQueued and EventEnded then update and Playing
 * reports for comparison with linked peers. ReadVerdict turns a verdict's text back into figures,
 * which Send uses to tell the peers the result.
 */
#include "server/GameServer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <sstream>
#include <type_traits>

#include <nlohmann/json.hpp>
#include <pugixml.hpp>

#include "net/ArbitrationRelay.h"
#include "scenario/ScenarioFields.h"
#include "server/EventDigest.h"
#include "world/World.h"

namespace gchost {

namespace {

// Root binds this to the prefix i on every document, which is what gives the i:nil written by
// AddNil its meaning.
constexpr const char kInstanceNamespace[] = "http://www.w3.org/2001/XMLSchema-instance";

// Narrows by saturating instead of wrapping: Clamp<uint32_t>(-5) gives 0 and
// Clamp<int32_t>(3000000000) gives 2147483647. Both limits of T are themselves converted to
// int64_t, so T must be a type whose whole range fits there.
template <typename T>
T Clamp(int64_t value) {
    return static_cast<T>(std::clamp<int64_t>(value, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
}

/// A single-precision count of milliseconds as the server's unsigned count: rounded,
/// negative and NaN as 0, beyond the range as the largest count.
uint32_t Milliseconds(double value) {
    // Written as a negated test because every comparison with NaN is false: "value <= 0" would let
    // a NaN through to the cast below, where the conversion is undefined.
    if (!(value > 0)) return 0;
    if (value >= 4294967295.0) return 4294967295u;
    // Rounds halves up: 1234.5 becomes 1235 and 0.4 becomes 0. The largest value that passes the
    // test above still rounds to at most 4294967295, so the cast stays in range.
    return static_cast<uint32_t>(std::floor(value + 0.5));
}

/// A single-precision figure as the documents write it: the shortest decimal that reads
/// back to the same single, or "INF", "-INF" and "NaN" for one that is not finite, so that
/// what the stand-in received is what it writes.
std::string Real(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
    char buffer[40];
    // Nine significant digits are enough to bring any single back exactly: 0.1 is written as
    // 0.100000001. The value is narrowed to a single first, so the extra digits of the double
    // never reach the document.
    std::snprintf(buffer, sizeof buffer, "%.9g", static_cast<double>(static_cast<float>(value)));
    return buffer;
}

// Children are appended, so the order of the calls is the order in the document. A bool handed to
// Add would pick the integer overload and be written as 1 or 0, which is why callers turn it into
// the text "true" or "false" first.
void Add(pugi::xml_node parent, const char* name, const std::string& text) { parent.append_child(name).text().set(text.c_str()); }
void Add(pugi::xml_node parent, const char* name, int64_t value) { Add(parent, name, std::to_string(value)); }
void AddNil(pugi::xml_node parent, const char* name) { parent.append_child(name).append_attribute("i:nil").set_value("true"); }

// The default namespace set here also covers every child added later without a prefix, so the
// other helpers add plain names. The document must outlive the node returned, which is only a
// handle into it.
pugi::xml_node Root(pugi::xml_document& document, const std::string& name) {
    pugi::xml_node root = document.append_child(name.c_str());
    root.append_attribute("xmlns").set_value(kEventNamespace);
    root.append_attribute("xmlns:i").set_value(kInstanceNamespace);
    return root;
}

// Raw format writes no indentation or line breaks between elements, and no XML declaration
// precedes the root.
std::string Text(const pugi::xml_document& document) {
    std::ostringstream out;
    document.save(out, "", pugi::format_raw | pugi::format_no_declaration);
    return out.str();
}

// The rank comes from the caller, since a ranked verdict uses the place worked out here and a
// pursuit the figure in the record. The persona id is written with all its 64 bits; the other
// figures are saturated to 32.
void AddEntrantResult(pugi::xml_node item, const RecordData& record, int64_t rank) {
    Add(item, "EventDurationInMilliseconds", Clamp<uint32_t>(record.Int("EventDurationInMilliseconds")));
    Add(item, "FinishReason", Clamp<int32_t>(record.Int("FinishReason")));
    Add(item, "PersonaId", record.Int("PersonaId"));
    Add(item, "Ranking", Clamp<int32_t>(rank));
}

/// A record's figure as a single: beyond the single's range an infinity of its sign.
float Single(double value) {
    // Converting a double beyond the single's range is undefined in C++, so the infinities are
    // chosen by hand. A NaN fails both comparisons and passes through the cast as a NaN, which the
    // comparisons further down have to cope with.
    constexpr double kLargest = std::numeric_limits<float>::max();
    if (value > kLargest || value < -kLargest) return value > 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

/// What the ranking reads of one entrant's record.
struct Standing {
    // Points into the caller's records, which must neither move nor go away while the ranking
    // runs; BuildVerdict later finds the local player by this very address.
    const RecordData* record;
    uint32_t reason;        // the finish reason's bits
    uint32_t milliseconds;  // the event's duration
    float fraction;         // of the course completed
    int64_t persona;        // stands for the grid place, which no record carries

    explicit Standing(const RecordData* from)
        : record(from),
          reason(static_cast<uint32_t>(Clamp<int32_t>(from->Int("FinishReason")))),
          milliseconds(Clamp<uint32_t>(from->Int("EventDurationInMilliseconds"))),
          fraction(Single(from->Real("FractionCompleted"))),
          persona(from->Int("PersonaId")) {}
    /// Every bit of the reason mask is set.
    [[nodiscard]] bool Is(uint32_t mask) const { return (reason & mask) == mask; }
};

// The masks nest: 0xa contains 0x2, and 0x40a contains 0xa. A reason of 0x40a therefore also
// passes Is(kDidNotFinish) and Is(kCompleted), so the comparisons must test disconnected first,
// then out of the race, and completed last. Testing completed earlier would rank those who dropped
// out with the finishers.
constexpr uint32_t kCompleted = 0x2, kCrossedFinish = 0x6, kDidNotFinish = 0xa, kDisconnected = 0x40a;

/// The grid order the module breaks ties with, by the persona id in place of the grid place:
/// the lower first.
int GridOrder(const Standing& a, const Standing& b) { return a.persona < b.persona ? -1 : a.persona > b.persona ? 1 : 0; }

/// A float truncated toward zero to a signed 32-bit integer; a NaN, or a value beyond the
/// 32-bit range, gives the smallest integer.
int32_t Truncate(float value) {
    const double truncated = std::trunc(static_cast<double>(value));
    // The range test is phrased so that a NaN fails it too; casting a NaN or an out-of-range value
    // to an integer is undefined. Within the range the fraction is dropped: -3.7 gives -3.
    if (!(truncated >= std::numeric_limits<int32_t>::min() && truncated <= std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(truncated);
}

/// Two who crossed the finish line: the shorter time first, equal times by grid order.
int ByTime(const Standing& a, const Standing& b) {
    if (a.milliseconds == b.milliseconds) return GridOrder(a, b);
    return a.milliseconds < b.milliseconds ? -1 : 1;
}

/// The route ranking: finished, racing, out of the race, disconnected. The disconnected by
/// fraction completed; the out by fraction when their reasons are the same, else by grid
/// order; two who crossed the line by time; the other finished and the racing by fraction.
/// Equal fractions (and two fractions of 0, whose distances to the start no record
/// carries) fall to grid order. Against a NaN fraction either of the two compares behind,
/// so the sort leaves such a pair in grid order.
int CompareRoute(const Standing& a, const Standing& b) {
    auto byFraction = [&] {
        if (a.fraction == b.fraction) return GridOrder(a, b);
        return a.fraction > b.fraction ? -1 : 1;
    };
    // Each pair of lines settles one group: when only one entrant belongs to it the groups decide,
    // and when both do, the second line compares within it. An entrant still racing at 0.5 is thus
    // ahead of a disconnected one at 0.9, whose fraction is never looked at.
    if (a.Is(kDisconnected) != b.Is(kDisconnected)) return a.Is(kDisconnected) ? 1 : -1;
    if (a.Is(kDisconnected)) return byFraction();
    if (a.Is(kDidNotFinish) != b.Is(kDidNotFinish)) return a.Is(kDidNotFinish) ? 1 : -1;
    if (a.Is(kDidNotFinish)) return a.reason != b.reason ? GridOrder(a, b) : byFraction();
    if (a.Is(kCompleted) != b.Is(kCompleted)) return a.Is(kCompleted) ? -1 : 1;
    if (a.Is(kCrossedFinish) && b.Is(kCrossedFinish)) return ByTime(a, b);
    return byFraction();
}

/// The team-escape ranking: finished, racing, out of the race (the disconnected among
/// them). The out by fraction alone, fractions less than 0.0001 apart comparing equal; the
/// rest as in a route event, unequal fractions compared in steps of 0.0001.
int CompareTeamEscape(const Standing& a, const Standing& b) {
    // Subtracts a from b so that the greater fraction comes out negative, that is ahead: 0.75
    // against 0.5 gives -2500. Truncation makes near values equal: 0.50005 against 0.5 gives -0.5,
    // hence 0.
    auto byFraction = [&] { return Truncate((b.fraction - a.fraction) * 10000.0f); };
    if (a.Is(kDidNotFinish) != b.Is(kDidNotFinish)) return a.Is(kDidNotFinish) ? 1 : -1;
    // No fall back to grid order here: a result of 0 makes the insertion sort in Ranked leave the
    // pair as it stands.
    if (a.Is(kDidNotFinish)) return byFraction();
    if (a.Is(kCompleted) != b.Is(kCompleted)) return a.Is(kCompleted) ? -1 : 1;
    if (a.Is(kCrossedFinish) && b.Is(kCrossedFinish)) return ByTime(a, b);
    // Only exactly equal fractions ask for the grid order. Fractions that differ by less than a
    // step return 0 from the line below, which moves nobody.
    if (a.fraction == b.fraction) return GridOrder(a, b);
    return byFraction();
}

/// The entrants of a route or team-escape verdict in the server's rank order. Neither
/// comparison is a consistent order in every case (three out entrants can compare in a
/// circle, fractions close together compare equal), so the entrants start in grid order and
/// an insertion sort moves one ahead only past those it compares strictly ahead of: every
/// linked machine ranks the same records alike, whichever came first.
std::vector<const RecordData*> Ranked(const std::vector<const RecordData*>& records, bool teamEscape) {
    std::vector<Standing> entrants(records.begin(), records.end());
    // Fixes a starting order that depends on persona ids alone. Each host holds its own record
    // first and the others as they arrived, so without this step the hosts could settle ties and
    // circles differently.
    std::stable_sort(entrants.begin(), entrants.end(), [](const Standing& a, const Standing& b) { return GridOrder(a, b) < 0; });
    const auto compare = teamEscape ? &CompareTeamEscape : &CompareRoute;
    // Ends for whatever the comparison answers, because j only falls, whereas std::sort with an
    // inconsistent comparison is undefined. An entrant stops at the first neighbour it is not
    // strictly ahead of, even if it would beat someone further up; replacing the loop with another
    // sort can change the verdict.
    for (size_t i = 1; i < entrants.size(); ++i)
        for (size_t j = i; j > 0 && compare(entrants[j], entrants[j - 1]) < 0; --j) std::swap(entrants[j], entrants[j - 1]);
    std::vector<const RecordData*> ranked;
    for (const Standing& entrant : entrants) ranked.push_back(entrant.record);
    return ranked;
}

// Takes 64-bit amounts so that callers can add two 32-bit figures without overflow; a sum beyond
// 32 bits is written as the nearest limit.
void AddReward(pugi::xml_node parent, const char* name, int64_t rep, int64_t tokens) {
    pugi::xml_node reward = parent.append_child(name);
    Add(reward, "Rep", Clamp<int32_t>(rep));
    Add(reward, "Tokens", Clamp<int32_t>(tokens));
}

void AddRewardPart(pugi::xml_node list, const ServerRewardPart& part) {
    pugi::xml_node item = list.append_child("RewardPart");
    Add(item, "RepPart", part.rep);
    Add(item, "RewardCategory", part.category);
    Add(item, "RewardType", part.type);
    Add(item, "TokenPart", part.tokens);
}

/// The accolades of the local player, who holds `rank` in the verdict.
void AddAccolades(pugi::xml_node root, const RecordData& local, int64_t rank, const std::string& verdictRoot,
                  const ServerRewards& rewards) {
    // Ranks count from 1 and the table from 0. With a table of {500, 300}, rank 2 is paid 300 and
    // rank 3 nothing, so an empty table simply means no pay for the place.
    auto byRank = [rank](const std::vector<int32_t>& table) -> int64_t {
        return rank >= 1 && static_cast<uint64_t>(rank) <= table.size() ? table[static_cast<size_t>(rank - 1)] : 0;
    };
    const int64_t rep = byRank(rewards.rankRep);
    const int64_t tokens = byRank(rewards.rankTokens);

    pugi::xml_node accolades = root.append_child("Accolades");
    // The final sum is the original amount plus the pay for the place. The scenario's own reward
    // parts are listed under RewardInfo further down but not added in here.
    AddReward(accolades, "FinalRewards", int64_t{rewards.originalRep} + rep, int64_t{rewards.originalTokens} + tokens);
    Add(accolades, "HasLeveledUp", std::string(rewards.hasLeveledUp ? "true" : "false"));
    if (rewards.luckyDraw) {
        pugi::xml_node draw = accolades.append_child("LuckyDrawDef");
        // The prefix b is declared on this element and not on the root, so names with b: are valid
        // only inside it.
        draw.append_attribute("xmlns:b").set_value(kLuckyDrawNamespace);
        Add(draw, "b:CardCount", rewards.luckyDraw->cardCount);
        Add(draw, "b:CardSet", rewards.luckyDraw->cardSet);
        Add(draw, "b:DrawsAllowed", rewards.luckyDraw->drawsAllowed);
    } else {
        AddNil(accolades, "LuckyDrawDef");
    }
    AddReward(accolades, "OriginalRewards", rewards.originalRep, rewards.originalTokens);
    pugi::xml_node list = accolades.append_child("RewardInfo");
    // A place that pays neither rep nor tokens gets no part of its own, which leaves the list with
    // just the scenario's parts.
    if (rep != 0 || tokens != 0) {
        // The rank part: a pursuit is paid for how it ended, a race for the place.
        ServerRewardPart part;
        if (verdictRoot == "PursuitEventResult") {
            // The whole reason must equal 0x102, unlike the mask tests of the ranking; a reason
            // with further bits set counts as "Busted". BuildVerdict uses the same test for
            // "Evaded", and the two must stay in step.
            part.type = local.Int("FinishReason") == 0x102 ? "Evaded" : "Busted";
            part.category = "Pursuit";
        } else {
            // Places 1 to 4 give "Player1" to "Player4"; from the fifth on the part is "Finished".
            part.type = rank >= 1 && rank <= 4 ? "Player" + std::to_string(rank) : "Finished";
            part.category = "Rank";
        }
        part.rep = Clamp<int32_t>(rep);
        part.tokens = Clamp<int32_t>(tokens);
        AddRewardPart(list, part);
    }
    for (const ServerRewardPart& part : rewards.parts) AddRewardPart(list, part);
}

}  // namespace

// The root name is also the second half of the key under which pending_ files records, and decides
// which ranking applies. An empty result marks a class that gets no verdict, and both Receive and
// ReceiveRelayed refuse such a record.
std::string GameServer::VerdictRoot(const std::string& recordClass) {
    if (recordClass == "GameCore.Arbitration.RoutePacket") return "RouteEventResult";
    if (recordClass == "GameCore.Arbitration.PursuitPacket") return "PursuitEventResult";
    if (recordClass == "GameCore.Arbitration.TeamEscapePacket") return "TeamEscapeEventResult";
    return {};
}

// The first record must be this host's own: its class picks the kind of verdict and its player
// gets the accolades. Frame sees to that by appending the peers' records after it. No records, or
// a first record of an unknown class, gives no verdict.
std::optional<std::string> GameServer::BuildVerdict(int64_t eventSessionId, const std::vector<RecordData>& records,
                                                    const ServerRewards& rewards) {
    if (records.empty()) return std::nullopt;
    const RecordData& local = records.front();
    const std::string rootName = VerdictRoot(local.className);
    if (rootName.empty()) return std::nullopt;

    pugi::xml_document document;
    pugi::xml_node root = Root(document, rootName);
    if (rootName == "PursuitEventResult") {
        // The verdict of the one entrant, whom the module never ranks: it is paid as the first.
        AddAccolades(root, local, 1, rootName, rewards);
        Add(root, "Durability", 0);
        Add(root, "EventSessionId", eventSessionId);
        // The entrant's Ranking is whatever the record says, while the accolades above are always
        // paid as for rank 1.
        AddEntrantResult(root.append_child("Entrant"), local, local.Int("Rank"));
        Add(root, "Evaded", std::string(local.Int("FinishReason") == 0x102 ? "true" : "false"));
        Add(root, "Heat", Real(local.Real("Heat")));
        return Text(document);
    }
    // The entrants in rank order; records of another mode are not this verdict's.
    std::vector<const RecordData*> entrants;
    // Keeps addresses into records rather than copies, because the search for the local player
    // below compares pointers. The local record always matches its own class, so that search
    // always finds it.
    for (const RecordData& record : records)
        if (record.className == local.className) entrants.push_back(&record);
    const bool route = rootName == "RouteEventResult";
    entrants = Ranked(entrants, !route);
    const auto localRank = std::find(entrants.begin(), entrants.end(), &local) - entrants.begin() + 1;
    AddAccolades(root, local, localRank, rootName, rewards);
    Add(root, "Durability", 0);
    Add(root, "EventSessionId", eventSessionId);
    pugi::xml_node list = root.append_child("Entrants");
    for (size_t i = 0; i < entrants.size(); ++i) {
        const RecordData& record = *entrants[i];
        pugi::xml_node item = list.append_child(route ? "RouteEntrantResult" : "TeamEscapeEntrantResult");
        AddEntrantResult(item, record, static_cast<int64_t>(i) + 1);
        if (route) {
            Add(item, "BestLapDurationInMilliseconds", Milliseconds(record.Real("BestLapDurationInMilliseconds")));
            Add(item, "TopSpeed", Real(record.Real("TopSpeed")));
        }
    }
    return Text(document);
}

// The notice's root decides which fields are written: only an announcement carries a persona and
// an increment, and only EventTimingOut a time. EventTimedOut holds the session id alone.
std::string GameServer::BuildNotice(const ServerNotice& notice) {
    pugi::xml_document document;
    pugi::xml_node root = Root(document, notice.root);
    if (notice.root == "AnnounceIncrement") {
        Add(root, "AnnouncementId", notice.announcementId);
        Add(root, "EventSessionId", notice.eventSessionId);
        Add(root, "Increment", notice.increment);
        Add(root, "PersonaId", notice.personaId);
    } else {
        Add(root, "EventSessionId", notice.eventSessionId);
        if (notice.root == "EventTimingOut") Add(root, "TimeInMilliseconds", notice.timeInMilliseconds);
    }
    return Text(document);
}

// An absent replyAfterFrames, rewards or script leaves what was set before. Reward parts and
// script notices are appended, so configuring twice adds the second list to the first.
void GameServer::Configure(const nlohmann::json& section) {
    using namespace scenario;
    const Fields fields(section, "server", {"replyAfterFrames", "rewards", "script"});
    if (const Json* v = fields.Find("replyAfterFrames")) replyAfterFrames = Integer(*v, 0, INT32_MAX, fields.Where("replyAfterFrames"));
    if (const Json* r = fields.Find("rewards")) {
        const Fields reward(*r, fields.Where("rewards"), {"rankRep", "rankTokens", "originalRep", "originalTokens", "hasLeveledUp", "luckyDraw", "parts"});
        auto amounts = [&](const char* name, std::vector<int32_t>& out) {
            // Cleared before the key is looked up, so a rewards section without this table empties
            // it instead of keeping earlier amounts.
            out.clear();
            if (const Json* list = reward.Find(name))
                for (size_t i = 0; i < List(*list, reward.Where(name)).size(); ++i) out.push_back(IntegerOf<int32_t>((*list)[i], Item(reward.Where(name), i)));
        };
        amounts("rankRep", rewards.rankRep);
        amounts("rankTokens", rewards.rankTokens);
        reward.Read("originalRep", rewards.originalRep);
        reward.Read("originalTokens", rewards.originalTokens);
        reward.Read("hasLeveledUp", rewards.hasLeveledUp);
        if (const Json* d = reward.Find("luckyDraw")) {
            const Fields draw(*d, reward.Where("luckyDraw"), {"cardSet", "cardCount", "drawsAllowed"});
            ServerRewards::LuckyDraw luckyDraw;
            draw.Read("cardSet", luckyDraw.cardSet);
            draw.Read("cardCount", luckyDraw.cardCount);
            draw.Read("drawsAllowed", luckyDraw.drawsAllowed);
            rewards.luckyDraw = luckyDraw;
        }
        if (const Json* parts = reward.Find("parts")) {
            for (size_t i = 0; i < List(*parts, reward.Where("parts")).size(); ++i) {
                const Fields p((*parts)[i], Item(reward.Where("parts"), i), {"type", "category", "rep", "tokens"});
                ServerRewardPart part{"None", "Base", 0, 0};
                p.Read("type", part.type);
                p.Read("category", part.category);
                p.Read("rep", part.rep);
                p.Read("tokens", part.tokens);
                rewards.parts.push_back(part);
            }
        }
    }
    if (const Json* notices = fields.Find("script")) {
        for (size_t i = 0; i < List(*notices, fields.Where("script")).size(); ++i) {
            const Fields n((*notices)[i], Item(fields.Where("script"), i),
                           {"frame", "notice", "eventSessionId", "timeInMilliseconds", "announcementId", "increment", "personaId"});
            ServerNotice notice;
            if (const Json* frame = n.Find("frame")) notice.frame = Integer(*frame, 0, INT64_MAX, n.Where("frame"));
            notice.root = Text(n.Need("notice"), n.Where("notice"));
            // The name becomes the root element of the document and selects its fields in
            // BuildNotice, which would write any other name as a notice with just a session id. A
            // new kind of notice has to be added in both places.
            if (notice.root != "EventTimingOut" && notice.root != "EventTimedOut" && notice.root != "AnnounceIncrement")
                Fail(n.Where("notice"), "unknown notice \"" + notice.root + "\" (EventTimingOut, EventTimedOut, AnnounceIncrement)");
            n.Read("eventSessionId", notice.eventSessionId);
            n.Read("timeInMilliseconds", notice.timeInMilliseconds);
            n.Read("announcementId", notice.announcementId);
            n.Read("increment", notice.increment);
            n.Read("personaId", notice.personaId);
            script.push_back(notice);
        }
    }
}

// Finds the one entry for this session and root, or makes it. The reference points into pending_,
// so callers must finish with it before anything adds or erases entries; ReceiveRelayed trims the
// list only after its last use.
GameServer::Pending& GameServer::PendingFor(int64_t eventSessionId, const std::string& root) {
    for (Pending& pending : pending_)
        if (pending.eventSessionId == eventSessionId && pending.root == root) return pending;
    Pending& pending = pending_.emplace_back();
    pending.eventSessionId = eventSessionId;
    pending.root = root;
    pending.framesLeft = replyAfterFrames;
    pending.toPlay = StillToPlay(eventSessionId);
    return pending;
}

bool GameServer::Receive(int64_t eventSessionId, const RecordData& record) {
    const std::string root = VerdictRoot(record.className);
    if (root.empty()) return false;
    Pending& pending = PendingFor(eventSessionId, root);
    if (pending.records.empty()) pending.framesLeft = replyAfterFrames;  // the reply delay runs from this host's own record
    pending.records.push_back(record);
    // Only this host's own records are passed on. ReceiveRelayed never calls relay, so a record
    // does not travel back and forth between linked hosts.
    if (relay) relay(eventSessionId, record);
    return true;
}

bool GameServer::ReceiveRelayed(uint16_t peer, std::span<const uint8_t> body) {
    std::optional<RelayedArbitration> relayed = DecodeArbitration(body);
    if (!relayed) {
        ++relayCounts.droppedNotARecord;
        return false;
    }
    return ReceiveRelayed(peer, relayed->eventSessionId, relayed->record, relayed->eventKey);
}

namespace {

constexpr uint32_t kLapsAttribute = 0x0ebdc165;  // an event's laps
constexpr uint32_t kDriverDisconnected = 0x400;  // a driver's status

}  // namespace

// Adds the laps of the event's record, those already added and those still to be added: a record
// of 3 laps with 1 added and 1 to come gives 5. A missing record or an attribute of another type
// counts as 0 laps.
int64_t GameServer::LapsAsRaced(const Entered& event) {
    int32_t laps = 0;
    if (HostRecord* record = RecordTheModuleReads(event.eventKey)) {
        HostAttribute* attribute = TheWorld().attributes.Lookup(*record, kLapsAttribute);
        if (attribute != nullptr && attribute->type == AttributeType::Int32 && !attribute->cells.empty())
            std::memcpy(&laps, attribute->cells.front().bytes.data(), sizeof laps);
    }
    // Unsigned addition wraps where signed overflow would be undefined, and negative amounts still
    // work out: 3 laps with -1 to add is 3 + 4294967295, which wraps to 2.
    return static_cast<int32_t>(static_cast<uint32_t>(laps) + static_cast<uint32_t>(event.addedLaps) + static_cast<uint32_t>(event.lapsToAdd));
}

// Replaces whatever event was current, along with its entrants and added laps. The digests are
// taken once, here, and Playing repeats them, so the script and linkedPeers must be in place
// before this call; the laps, by contrast, are worked out anew each time Playing is asked.
void GameServer::PlaysEvent(int64_t eventSessionId, uint32_t eventKey, int64_t lapsToAdd) {
    Entered event;
    event.eventSessionId = eventSessionId;
    event.eventKey = eventKey;
    event.lapsToAdd = lapsToAdd;
    if (linkedPeers) {  // only the peers compare the event's digests: unlinked, none is made
        const EventDigests digests = DigestEvent(eventKey);
        event.route = digests.route;
        event.records = digests.records;
        event.script = DigestScript(script, eventSessionId);
    }
    current_ = std::move(event);
}

// Moves laps from "to add" to "added". When the event they were meant for also takes them, the
// total stays: 3 + 0 + 2 becomes 3 + 2 + 0, still 5 laps. If another event or none takes them,
// this event's total drops to 3. A meantFor of 0 names no session and takes nothing off.
void GameServer::AddsLaps(int64_t meantFor, std::optional<int64_t> takenBy, int32_t laps) {
    if (!current_) return;
    if (meantFor != 0 && current_->eventSessionId == meantFor) current_->lapsToAdd -= laps;
    if (takenBy && current_->eventSessionId == *takenBy) current_->addedLaps += laps;
}

// Gathers the entrants until Frame closes the list. The first call starts the gathering even when
// its driver is not queued. Artificial local drivers are left out, and a driver already gathered
// is recognised by address. Playing later reads the status through the stored pointer, so a driver
// must live as long as the event is current.
void GameServer::AskedQueued(const HostOpponent& driver, bool queued) {
    if (!current_ || current_->entrants || current_->over) return;
    Entered& event = *current_;
    if (event.takingFrame < 0) event.takingFrame = frame_;
    const bool taken = std::any_of(event.taking.begin(), event.taking.end(), [&](const auto& entrant) { return entrant.second == &driver; });
    if (queued && !taken && driver.kind != OpponentKind::LocalArtificial) event.taking.emplace_back(driver.personaId, &driver);
}

// A second call for the same event returns early through the over flag, so one race never uses up
// two entries of sessionsToPlay.
void GameServer::EventEnded(int64_t eventSessionId) {
    if (!current_ || current_->eventSessionId != eventSessionId || current_->over) return;
    current_->over = true;
    // One entry of the session is played: the first not played yet.
    played_.resize(sessionsToPlay.size());
    // A session may be listed several times. With {7, 9, 7}, the first end of session 7 marks only
    // the first entry, and StillToPlay(7) remains true until session 7 has been played and ended
    // again.
    for (size_t i = 0; i < sessionsToPlay.size(); ++i)
        if (sessionsToPlay[i] == eventSessionId && played_[i] == 0) {
            played_[i] = 1;
            break;
        }
    const bool toPlay = StillToPlay(eventSessionId);
    // Each entry keeps its own copy of the answer, which BoundForeignSessions reads; without the
    // refresh, records for a session that is over would stay exempt from the limit.
    for (Pending& pending : pending_)
        if (pending.eventSessionId == eventSessionId) pending.toPlay = toPlay;
}

// played_ is brought to the length of sessionsToPlay only when an event ends, so an entry beyond
// its end counts as not played.
bool GameServer::StillToPlay(int64_t eventSessionId) const {
    for (size_t i = 0; i < sessionsToPlay.size(); ++i)
        if (sessionsToPlay[i] == eventSessionId && (i >= played_.size() || played_[i] == 0)) return true;
    return false;
}

PlayedEvent GameServer::Playing() const {
    PlayedEvent playing;
    playing.lost = lostPlayers;
    if (!current_) {
        playing.Sort();
        return playing;
    }
    const Entered& event = *current_;
    playing.session = event.eventSessionId;
    playing.key = event.eventKey;
    playing.laps = LapsAsRaced(event);
    playing.route = event.route;
    playing.records = event.records;
    playing.script = event.script;
    playing.over = event.over;
    // Entrants stay unset until Frame has closed the list, so that "not known yet" differs from an
    // event with nobody in it.
    if (event.entrants) {
        playing.entrants.emplace();
        for (const auto& [persona, driver] : *event.entrants) {
            playing.entrants->push_back(persona);
            // A player in lostPlayers is already reported under lost, and is not reported a second
            // time as having left.
            const bool lost = std::find(lostPlayers.begin(), lostPlayers.end(), persona) != lostPlayers.end();
            if (driver != nullptr && (driver->status & kDriverDisconnected) != 0 && !lost) playing.left.push_back(persona);
        }
    }
    playing.Sort();
    return playing;
}

// The current event is asked first and the playedBefore callback only for other sessions. No value
// means this host knows no event for the session, which SameEvent treats as no contradiction.
std::optional<uint32_t> GameServer::EventOf(int64_t eventSessionId) const {
    if (current_ && current_->eventSessionId == eventSessionId) return current_->eventKey;
    return playedBefore ? playedBefore(eventSessionId) : std::nullopt;
}

std::vector<std::pair<int64_t, std::string>> GameServer::AwaitedVerdicts() const {
    std::vector<std::pair<int64_t, std::string>> awaited;
    for (const Pending& pending : pending_)
        if (!pending.records.empty()) awaited.emplace_back(pending.eventSessionId, pending.root);
    return awaited;
}

// A peer whose records for the session fall under two verdict roots appears twice, once for each
// entry.
std::vector<uint16_t> GameServer::RelayedFor(int64_t eventSessionId) const {
    std::vector<uint16_t> peers;
    for (const Pending& pending : pending_)
        if (pending.eventSessionId == eventSessionId)
            for (const auto& [peer, record] : pending.relayed) peers.push_back(peer);
    return peers;
}

// Keeps the text of the first mismatch only; later ones do not overwrite it. The constant false
// lets SameEvent call it as the last term of its condition.
bool GameServer::OtherEvent(uint16_t peer, int64_t eventSessionId, uint32_t theirs, uint32_t ours) {
    if (!otherEvent)
        otherEvent = "127.0.0.1:" + std::to_string(peer) + " plays event " + KeyText(theirs) + " under session " +
                     std::to_string(eventSessionId) + ", this host " + KeyText(ours) + ": a linked pair plays one event under a session";
    return false;
}

bool GameServer::SameEvent(uint16_t peer, int64_t eventSessionId, uint32_t eventKey) {
    const std::optional<uint32_t> ours = EventOf(eventSessionId);
    // A session or key of 0, or a session this host has no event for, passes as the same event.
    // The terms must keep this order: the value of ours is read only after the test that there is
    // one, and the mismatch is noted only when all else has failed.
    return eventSessionId == 0 || eventKey == 0 || !ours || *ours == eventKey || OtherEvent(peer, eventSessionId, eventKey, *ours);
}

bool GameServer::PeerPlays(uint16_t peer, const PlayedEvent& theirs) { return SameEvent(peer, theirs.session, theirs.key); }

std::optional<GameServer::GaveUpWaiting> GameServer::GaveUpWaitingFor(uint16_t peer, int64_t eventSessionId) const {
    for (const GaveUpWaiting& gaveUp : gaveUp_)
        if (gaveUp.peer == peer && gaveUp.eventSessionId == eventSessionId) return gaveUp;
    return std::nullopt;
}

// Every refusal adds to exactly one counter, so the first failing check gives the reason. The
// checks run before anything is stored, and a refused record leaves pending_ untouched.
bool GameServer::ReceiveRelayed(uint16_t peer, int64_t eventSessionId, const RecordData& record, uint32_t eventKey) {
    const std::string root = VerdictRoot(record.className);
    if (root.empty()) {
        ++relayCounts.droppedNotARecord;
        return false;
    }
    if (!SameEvent(peer, eventSessionId, eventKey)) {
        ++relayCounts.droppedOtherEvent;
        return false;
    }
    const int64_t persona = record.Int("PersonaId");
    const std::optional<int64_t> local = localPersona ? localPersona() : std::nullopt;
    // When the local persona is not known, the empty optional equals no id and the check lets the
    // record pass.
    if (local == persona) {
        ++relayCounts.droppedLocalPlayer;
        return false;
    }
    const std::optional<int64_t> announced = peerPersona ? peerPersona(peer) : std::nullopt;
    // Here an empty optional counts against the record: a peer whose persona is not known, or who
    // sends someone else's record, is refused. A peer can thus speak only for its own player.
    if (announced != persona) {
        ++relayCounts.droppedPersona;
        return false;
    }
    ++relayCounts.taken;
    // Notes the frame in which a record given up on did arrive; only the first arrival is kept.
    for (GaveUpWaiting& gaveUp : gaveUp_)
        if (gaveUp.peer == peer && gaveUp.eventSessionId == eventSessionId && !gaveUp.cameAt) gaveUp.cameAt = frame_;
    Pending& pending = PendingFor(eventSessionId, root);
    // One record is kept for each peer, and a later one replaces it, so a repeated record does not
    // add a second entrant to the verdict.
    auto same = std::find_if(pending.relayed.begin(), pending.relayed.end(), [&](const auto& kept) { return kept.first == peer; });
    if (same != pending.relayed.end()) same->second = record;
    else pending.relayed.emplace_back(peer, record);
    BoundForeignSessions();
    return true;
}

// Limits entries that hold only peers' records for sessions this host neither runs nor has still
// to play. New entries go to the back of pending_, so the walk from the front drops the oldest
// first and stops as soon as the limit is met. Entries with a record of this host's own are never
// dropped here.
void GameServer::BoundForeignSessions() {
    auto foreign = [this](const Pending& pending) {
        return pending.records.empty() && !pending.toPlay && !(runsSession && runsSession(pending.eventSessionId));
    };
    size_t kept = static_cast<size_t>(std::count_if(pending_.begin(), pending_.end(), foreign));
    for (auto it = pending_.begin(); kept > kMaxForeignSessions && it != pending_.end();) {
        if (foreign(*it)) {
            relayCounts.taken -= it->relayed.size();  // each one counted once: now as given up
            relayCounts.droppedForeign += it->relayed.size();
            it = pending_.erase(it);
            --kept;
        } else {
            ++it;
        }
    }
}

bool GameServer::Arbitrate(int64_t eventSessionId, void* record) {
    std::optional<RecordData> copy = CopyPacket(record);
    return copy && Receive(eventSessionId, *copy);
}

// Queues the confirmation instead of sending it. With a delay of 2, two calls of Frame count it
// down and the third sends it; with 0 the next call does.
void GameServer::Announce(int64_t personaId, int64_t eventSessionId, int32_t announcementId, int32_t increment) {
    ServerNotice notice;
    notice.root = "AnnounceIncrement";
    notice.eventSessionId = eventSessionId;
    notice.announcementId = announcementId;
    notice.increment = increment;
    notice.personaId = personaId;
    confirmations_.push_back({notice, replyAfterFrames});
}

// Must be called with every frame number in turn: a scripted notice goes out only when the number
// equals its own, so a skipped frame loses its notices and a repeated one sends them again.
// Notices go first, then confirmations, then verdicts.
void GameServer::Frame(int64_t frame) {
    frame_ = frame;
    // The event took its entrants in one step of an earlier frame: all of them.
    if (current_ && !current_->entrants && current_->takingFrame >= 0 && current_->takingFrame < frame)
        current_->entrants = std::move(current_->taking);
    for (const ServerNotice& notice : script)
        if (notice.frame == frame) Send({notice.root, notice.eventSessionId, frame, BuildNotice(notice)});
    // Collected first and sent after the walk, because Send runs the deliver callback, and a new
    // announcement made from there would change confirmations_ under the iterator. The verdicts in
    // due are handled the same way.
    std::vector<ServerNotice> confirmed;
    for (auto it = confirmations_.begin(); it != confirmations_.end();) {
        if (it->framesLeft <= 0) {
            confirmed.push_back(it->notice);
            it = confirmations_.erase(it);
        } else {
            --it->framesLeft;
            ++it;
        }
    }
    for (const ServerNotice& notice : confirmed) Send({notice.root, notice.eventSessionId, frame, BuildNotice(notice)});
    std::vector<Pending> due;
    // Asked afresh each frame, so a peer that is no longer linked stops holding a verdict back.
    const std::vector<uint16_t> linked = linkedPeers ? linkedPeers() : std::vector<uint16_t>{};
    for (auto it = pending_.begin(); it != pending_.end();) {
        if (it->records.empty()) {  // only the peers' records: this host's own is still to come
            ++it;
            continue;
        }
        // A pursuit's verdict is about this host's player alone.
        std::vector<uint16_t> missing;
        if (it->root != "PursuitEventResult")
            for (uint16_t peer : linked)
                if (std::none_of(it->relayed.begin(), it->relayed.end(), [peer](const auto& kept) { return kept.first == peer; }))
                    missing.push_back(peer);
        // The gaveUp flag keeps each missing peer from being noted again in every frame until the
        // reply delay has run out.
        if (!missing.empty() && it->peerWaitLeft <= 0 && !it->gaveUp) {
            it->gaveUp = true;  // the verdict goes without their records
            for (uint16_t peer : missing) gaveUp_.push_back(GaveUpWaiting{it->eventSessionId, peer, frame, std::nullopt});
        }
        // The reply delay stands still while a peer's record is missing. With a peer wait of 2, a
        // delay of 1 and a silent peer, two frames use up the wait, the third gives up and takes
        // the delay to 0, and the fourth makes the verdict due. If the record arrives earlier, the
        // delay starts running at once.
        if (!missing.empty() && it->peerWaitLeft > 0) {
            --it->peerWaitLeft;
            ++it;
        } else if (it->framesLeft <= 0) {
            due.push_back(std::move(*it));
            it = pending_.erase(it);
        } else {
            --it->framesLeft;
            ++it;
        }
    }
    for (Pending& pending : due) {
        // Appended behind this host's own record, which BuildVerdict expects at the front.
        for (auto& [peer, record] : pending.relayed) pending.records.push_back(std::move(record));
        if (auto xml = BuildVerdict(pending.eventSessionId, pending.records, rewards))
            Send({pending.root, pending.eventSessionId, frame, std::move(*xml)});
    }
}

void GameServer::Send(ServerDocument document) {
    // Linked, a race's or a team escape's verdict is held for the session, and told to the peers.
    if (tellVerdict && (document.root == "RouteEventResult" || document.root == "TeamEscapeEventResult"))
        if (const std::optional<ParsedVerdict> parsed = ReadVerdict(document.xml)) {
            HeldVerdict verdict{parsed->eventSessionId, parsed->root, {}};
            for (const ParsedEntrantResult& entrant : parsed->entrants)
                verdict.entrants.push_back({entrant.personaId, entrant.ranking, entrant.finishReason, entrant.eventDurationInMilliseconds});
            tellVerdict(verdict);
        }
    sent.push_back(std::move(document));
    if (deliver) deliver(sent.back());
}

// ---- reading a verdict back ----

namespace {

/// A child element by its name without prefix.
pugi::xml_node Child(pugi::xml_node parent, std::string_view name) {
    // Returns an empty node when nothing matches. pugixml reads an empty node as having no
    // children and empty text, so chained lookups of missing elements end in 0 instead of failing.
    for (pugi::xml_node child : parent.children()) {
        std::string_view full = child.name();
        const size_t colon = full.find(':');
        if ((colon == std::string_view::npos ? full : full.substr(colon + 1)) == name) return child;
    }
    return {};
}

std::string_view LocalName(pugi::xml_node node) {
    std::string_view full = node.name();
    const size_t colon = full.find(':');
    return colon == std::string_view::npos ? full : full.substr(colon + 1);
}

/// A figure as Real writes it: a decimal, "INF", "-INF" or "NaN" (0 when there is none).
float ReadReal(pugi::xml_node node) {
    // The three special spellings must match what Real writes, letter for letter; anything else is
    // read as a decimal.
    const std::string_view text = node.text().get();
    if (text == "INF") return std::numeric_limits<float>::infinity();
    if (text == "-INF") return -std::numeric_limits<float>::infinity();
    if (text == "NaN") return std::numeric_limits<float>::quiet_NaN();
    return static_cast<float>(node.text().as_double());
}

// Lap time and top speed are written for route entrants only, and read as 0 for the others.
ParsedEntrantResult ReadEntrant(pugi::xml_node item) {
    ParsedEntrantResult entrant;
    entrant.eventDurationInMilliseconds = Child(item, "EventDurationInMilliseconds").text().as_uint();
    entrant.finishReason = Child(item, "FinishReason").text().as_int();
    entrant.personaId = Child(item, "PersonaId").text().as_llong();
    entrant.ranking = Child(item, "Ranking").text().as_int();
    entrant.bestLapDurationInMilliseconds = Child(item, "BestLapDurationInMilliseconds").text().as_uint();
    entrant.topSpeed = ReadReal(Child(item, "TopSpeed"));
    return entrant;
}

}  // namespace

// Gives nothing for text that does not parse or whose root is not one of the three verdicts.
// Elements missing inside a known root are no failure: their figures stay 0, so a caller cannot
// tell a missing session id from 0.
std::optional<ParsedVerdict> ReadVerdict(const std::string& xml) {
    pugi::xml_document document;
    if (!document.load_buffer(xml.data(), xml.size(), pugi::parse_default & ~pugi::parse_doctype)) return std::nullopt;
    pugi::xml_node root = document.document_element();
    ParsedVerdict verdict;
    verdict.root = std::string(LocalName(root));
    if (verdict.root != "RouteEventResult" && verdict.root != "PursuitEventResult" && verdict.root != "TeamEscapeEventResult")
        return std::nullopt;
    verdict.eventSessionId = Child(root, "EventSessionId").text().as_llong();
    // The mere presence of i:nil marks the accolades as absent, whatever its value; hasAccolades
    // then stays unset and the totals are not read.
    if (pugi::xml_node accolades = Child(root, "Accolades"); accolades && !accolades.attribute("i:nil")) {
        verdict.hasAccolades = true;
        pugi::xml_node finalRewards = Child(accolades, "FinalRewards");
        verdict.finalRep = Child(finalRewards, "Rep").text().as_int();
        verdict.finalTokens = Child(finalRewards, "Tokens").text().as_int();
        for (pugi::xml_node part : Child(accolades, "RewardInfo").children()) {
            (void)part;
            ++verdict.rewardParts;
        }
    }
    // A pursuit has a single Entrant directly under the root, where the other two kinds keep a
    // list inside Entrants, whose items are read whatever their element name and in rank order as
    // written.
    if (verdict.root == "PursuitEventResult") {
        verdict.heat = ReadReal(Child(root, "Heat"));
        if (pugi::xml_node entrant = Child(root, "Entrant")) verdict.entrants.push_back(ReadEntrant(entrant));
    } else {
        for (pugi::xml_node item : Child(root, "Entrants").children()) verdict.entrants.push_back(ReadEntrant(item));
    }
    return verdict;
}

}  // namespace gchost
