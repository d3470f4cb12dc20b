// The game-server stand-in: verdicts built from the arbitration records it received, after
// the configured delay, read back with pugixml; scripted notices; the scenario section.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <thread>
#include <tuple>

#include <nlohmann/json.hpp>
#include <pugixml.hpp>

#include "engine/events/InternalEvent.h"
#include "net/ArbitrationRelay.h"
#include "net/PeerLink.h"
#include "net/Arbitration.h"
#include "scenario/Scenario.h"
#include "server/GameServer.h"
#include "world/World.h"
#include "support/ModuleFixture.h"

namespace gamecore {
namespace {

using gchost::GameServer;
using GameCore::FinishReason;

struct GameServerTest : testing::ModuleTest {
    GameServer& Server() { return World().server; }

    /// A remote player's record, as another machine's host would have copied it.
    static gchost::RecordData RemoteRoute(int64_t persona, int64_t rank, int64_t milliseconds) {
        gchost::RecordData record;
        record.className = "GameCore.Arbitration.RoutePacket";
        record.fields = {{"PersonaId", persona}, {"Rank", rank}, {"EventDurationInMilliseconds", milliseconds},
                         {"FinishReason", int64_t{6}}, {"BestLapDurationInMilliseconds", 40000.0}, {"TopSpeed", 180.5}};
        return record;
    }

    /// This host's own record of the session (persona 5, 61 s) comes, and the verdict sent at
    /// once holds the peer's (persona 9, 59 s) first: the peer's record had come.
    void ExpectVerdictWithThePeersRecord(int64_t session) {
        EXPECT_TRUE(Server().Receive(session, RemoteRoute(5, 1, 61000)));
        Server().Frame(0);
        ASSERT_EQ(Server().sent.size(), 1u) << "the peer's record had come";
        const auto verdict = gchost::ReadVerdict(Server().sent[0].xml);
        ASSERT_TRUE(verdict && verdict->entrants.size() == 2u);
        EXPECT_EQ(verdict->entrants[0].personaId, 9);
        EXPECT_EQ(verdict->entrants[0].eventDurationInMilliseconds, 59000u);
        EXPECT_EQ(verdict->entrants[1].personaId, 5);
        EXPECT_EQ(verdict->entrants[1].eventDurationInMilliseconds, 61000u);
    }
};

TEST_F(GameServerTest, ARouteRecordBecomesAVerdictWithTheSamePersonasRanksAndTimes) {
    Server().replyAfterFrames = 3;
    Server().rewards.rankRep = {300, 200};
    Server().rewards.rankTokens = {30, 20};
    Server().rewards.originalRep = 1000;
    std::vector<std::string> delivered;
    Server().deliver = [&](const gchost::ServerDocument& document) { delivered.push_back(document.xml); };
    {
        auto record = std::make_shared<GameCore::Arbitration::RoutePacket>();
        record->set_PersonaId(0x1'0000'0005);
        record->set_Rank(2);
        record->set_EventDurationInMilliseconds(4'000'000'000u);
        record->set_FinishReason(FinishReason::kReason_CrossedFinish);
        record->set_FractionCompleted(0.99999f);
        record->set_BestLapDurationInMilliseconds(61234.0f);
        record->set_TopSpeed(201.25f);
        record->set_PerfectStart(static_cast<Skills::PerfectStart>(0xFFFFFFFFu));
        EXPECT_TRUE(Server().Arbitrate(77, record->Pointer()));
    }  // the module releases its record right after the hand-over
    EXPECT_TRUE(Server().Receive(77, RemoteRoute(9, 1, 59000)));

    for (int64_t frame = 0; frame < 3; ++frame) Server().Frame(frame);
    EXPECT_TRUE(Server().sent.empty()) << "not before the configured frames";
    Server().Frame(3);
    ASSERT_EQ(Server().sent.size(), 1u);
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(Server().sent[0].root, "RouteEventResult");

    auto verdict = gchost::ReadVerdict(delivered[0]);
    ASSERT_TRUE(verdict.has_value()) << delivered[0];
    EXPECT_EQ(verdict->root, "RouteEventResult");
    EXPECT_EQ(verdict->eventSessionId, 77);
    ASSERT_EQ(verdict->entrants.size(), 2u);
    EXPECT_EQ(verdict->entrants[0].personaId, 9) << "in rank order";
    EXPECT_EQ(verdict->entrants[0].ranking, 1);
    EXPECT_EQ(verdict->entrants[0].eventDurationInMilliseconds, 59000u);
    EXPECT_EQ(verdict->entrants[1].personaId, 0x1'0000'0005);
    EXPECT_EQ(verdict->entrants[1].ranking, 2);
    EXPECT_EQ(verdict->entrants[1].eventDurationInMilliseconds, 4'000'000'000u);
    EXPECT_EQ(verdict->entrants[1].finishReason, 6);
    EXPECT_EQ(verdict->entrants[1].bestLapDurationInMilliseconds, 61234u);
    EXPECT_FLOAT_EQ(verdict->entrants[1].topSpeed, 201.25f);
    EXPECT_TRUE(verdict->hasAccolades);
    EXPECT_EQ(verdict->finalRep, 1200) << "the local player's second place";
    EXPECT_EQ(verdict->finalTokens, 20);
    EXPECT_EQ(verdict->rewardParts, 1u);

    pugi::xml_document document;
    ASSERT_TRUE(document.load_string(delivered[0].c_str()));
    EXPECT_STREQ(document.document_element().attribute("xmlns").value(), gchost::kEventNamespace);
    EXPECT_TRUE(document.document_element().child("Accolades").child("LuckyDrawDef").attribute("i:nil")) << "no lucky draw";
    EXPECT_STREQ(document.document_element().child("Accolades").child("RewardInfo").child("RewardPart").child_value("RewardType"),
                 "Player2");

    Server().Frame(4);
    EXPECT_EQ(Server().sent.size(), 1u) << "one verdict per session";
    EXPECT_EQ(gchost::LiveRecords(), 0u);
}

TEST_F(GameServerTest, ARecordHandedToTheEngineEventIsCopiedAndAnsweredAfterTheConfiguredFrames) {
    Server().replyAfterFrames = 2;
    auto internal = std::make_shared<GameCore::InternalEvent>();
    auto event = std::make_shared<gamecore::Object>();  // stands in for the event in progress
    internal->Ready(event);
    {
        auto record = std::make_shared<GameCore::Arbitration::PursuitPacket>();
        record->set_PersonaId(42);
        record->set_Rank(1);
        record->set_FinishReason(static_cast<FinishReason>(0x102));
        EXPECT_TRUE(internal->Arbitrate(0x1'0000'0009, record));
    }  // the module releases its record right after the hand-over
    EXPECT_EQ(gchost::LiveRecords("GameCore.Arbitration.PursuitPacket"), 0u);
    for (int64_t frame = 0; frame < 2; ++frame) Server().Frame(frame);
    EXPECT_TRUE(Server().sent.empty()) << "not before the configured frames";
    Server().Frame(2);
    ASSERT_EQ(Server().sent.size(), 1u);
    auto verdict = gchost::ReadVerdict(Server().sent[0].xml);
    ASSERT_TRUE(verdict.has_value()) << Server().sent[0].xml;
    EXPECT_EQ(verdict->root, "PursuitEventResult");
    EXPECT_EQ(verdict->eventSessionId, 0x1'0000'0009);
    ASSERT_EQ(verdict->entrants.size(), 1u);
    EXPECT_EQ(verdict->entrants[0].personaId, 42);
    EXPECT_EQ(verdict->entrants[0].finishReason, 0x102);

    // Refused, and never answered: no record, and any record once the event is disposed.
    EXPECT_FALSE(internal->Arbitrate<GameCore::Arbitration::Packet>(10, nullptr));
    internal->Dispose();
    EXPECT_FALSE(internal->Arbitrate(11, std::make_shared<GameCore::Arbitration::RoutePacket>()));
    for (int64_t frame = 3; frame < 8; ++frame) Server().Frame(frame);
    EXPECT_EQ(Server().sent.size(), 1u);
}

TEST_F(GameServerTest, EachModeHasItsOwnVerdict) {
    Server().replyAfterFrames = 0;
    Server().rewards.luckyDraw = gchost::ServerRewards::LuckyDraw{"gold & silver", 5, 2};
    gchost::RecordData pursuit;
    pursuit.className = "GameCore.Arbitration.PursuitPacket";
    pursuit.fields = {{"PersonaId", int64_t{3}}, {"Rank", int64_t{1}}, {"FinishReason", int64_t{0x102}}, {"Heat", 4.5}};
    gchost::RecordData escape;
    escape.className = "GameCore.Arbitration.TeamEscapePacket";
    escape.fields = {{"PersonaId", int64_t{4}}, {"Rank", int64_t{1}}, {"EventDurationInMilliseconds", int64_t{62500}}};
    ASSERT_TRUE(Server().Receive(1, pursuit));
    ASSERT_TRUE(Server().Receive(2, escape));
    Server().Frame(0);
    ASSERT_EQ(Server().sent.size(), 2u);

    auto p = gchost::ReadVerdict(Server().sent[0].xml);
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(p->root, "PursuitEventResult");
    ASSERT_EQ(p->entrants.size(), 1u);
    EXPECT_EQ(p->entrants[0].personaId, 3);
    pugi::xml_document pd;
    ASSERT_TRUE(pd.load_string(Server().sent[0].xml.c_str()));
    EXPECT_STREQ(pd.document_element().child_value("Evaded"), "true");
    EXPECT_STREQ(pd.document_element().child("Accolades").child("LuckyDrawDef").child_value("b:CardSet"), "gold & silver");

    auto t = gchost::ReadVerdict(Server().sent[1].xml);
    ASSERT_TRUE(t.has_value());
    EXPECT_EQ(t->root, "TeamEscapeEventResult");
    ASSERT_EQ(t->entrants.size(), 1u);
    EXPECT_EQ(t->entrants[0].eventDurationInMilliseconds, 62500u);
}

// The stand-in writes each figure it received in a form that reads back as the same
// figure: not-finite ones in the documents' own spelling ("INF", "-INF", "NaN").
TEST_F(GameServerTest, EveryFigureIsWrittenAndReadBackAsReceived) {
    Server().replyAfterFrames = 0;
    const double infinity = std::numeric_limits<double>::infinity();
    const struct {
        double figure;
        const char* written;
    } cases[] = {{201.25, "201.25"}, {infinity, "INF"}, {-infinity, "-INF"}, {std::nan(""), "NaN"}};
    int64_t session = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        gchost::RecordData route = RemoteRoute(9, 1, 59000);
        route.fields["TopSpeed"] = c.figure;
        gchost::RecordData pursuit;
        pursuit.className = "GameCore.Arbitration.PursuitPacket";
        pursuit.fields = {{"PersonaId", int64_t{3}}, {"Rank", int64_t{1}}, {"Heat", c.figure}};
        Server().sent.clear();
        ASSERT_TRUE(Server().Receive(++session, route));
        ASSERT_TRUE(Server().Receive(++session, pursuit));
        Server().Frame(0);
        ASSERT_EQ(Server().sent.size(), 2u);

        pugi::xml_document rd, pd;
        ASSERT_TRUE(rd.load_string(Server().sent[0].xml.c_str()));
        ASSERT_TRUE(pd.load_string(Server().sent[1].xml.c_str()));
        EXPECT_STREQ(rd.document_element().child("Entrants").first_child().child_value("TopSpeed"), c.written);
        EXPECT_STREQ(pd.document_element().child_value("Heat"), c.written);

        auto r = gchost::ReadVerdict(Server().sent[0].xml);
        auto p = gchost::ReadVerdict(Server().sent[1].xml);
        ASSERT_TRUE(r.has_value() && p.has_value());
        ASSERT_EQ(r->entrants.size(), 1u);
        const float expected = static_cast<float>(c.figure);
        for (float read : {r->entrants[0].topSpeed, p->heat}) {
            if (std::isnan(expected)) EXPECT_TRUE(std::isnan(read));
            else EXPECT_EQ(read, expected);
        }
    }
}

// Linked hosts arbitrate a session together: this host's record goes to the peers, and the
// verdict waits for the record of every peer still linked (a peer's may come first), then
// the reply delay; it ranks every player's record. A peer's second record replaces its first.
TEST_F(GameServerTest, ALinkedHostsVerdictWaitsForEveryLinkedPeersRecordAndListsIt) {
    Server().replyAfterFrames = 2;
    Server().rewards.rankRep = {300, 200, 100};
    std::vector<std::pair<int64_t, int64_t>> relayed;  // session and persona
    Server().relay = [&](int64_t session, const gchost::RecordData& record) { relayed.emplace_back(session, record.Int("PersonaId")); };
    Server().linkedPeers = [] { return std::vector<uint16_t>{7001, 7002}; };
    Server().peerPersona = [](uint16_t peer) -> std::optional<int64_t> { return peer == 7001 ? 9 : 11; };
    EXPECT_TRUE(Server().ReceiveRelayed(7001, 77, RemoteRoute(9, 1, 1)));
    EXPECT_TRUE(Server().ReceiveRelayed(7001, 77, RemoteRoute(9, 1, 59000)));
    Server().Frame(0);
    EXPECT_TRUE(Server().Receive(77, RemoteRoute(5, 2, 61000)));  // this host's own
    EXPECT_EQ(relayed, (std::vector<std::pair<int64_t, int64_t>>{{77, 5}}));
    for (int64_t frame = 1; frame < 50; ++frame) Server().Frame(frame);
    EXPECT_TRUE(Server().sent.empty()) << "peer 7002 is still to relay its record";
    EXPECT_TRUE(Server().ReceiveRelayed(7002, 77, RemoteRoute(11, 1, 60000)));
    Server().Frame(50);
    Server().Frame(51);
    EXPECT_TRUE(Server().sent.empty()) << "then the reply delay";
    Server().Frame(52);
    ASSERT_EQ(Server().sent.size(), 1u);
    const auto verdict = gchost::ReadVerdict(Server().sent[0].xml);
    ASSERT_TRUE(verdict);
    ASSERT_EQ(verdict->entrants.size(), 3u);
    EXPECT_EQ(verdict->entrants[0].personaId, 9);
    EXPECT_EQ(verdict->entrants[0].eventDurationInMilliseconds, 59000u);
    EXPECT_EQ(verdict->entrants[1].personaId, 11);
    EXPECT_EQ(verdict->entrants[2].personaId, 5);
    EXPECT_EQ(verdict->entrants[2].ranking, 3) << "ranked by the server, not as its record said";
    EXPECT_EQ(verdict->finalRep, 100) << "the accolades of this host's player, third";
    EXPECT_EQ(relayed.size(), 1u) << "the peers' records are not relayed on";
}

// The server ranks the entrants of a route or team-escape verdict from the records it holds,
// whatever rank each machine gave its own player: the finished, the racing, the out of the
// race and (in a route event) the disconnected. Two who crossed the line by time, the others
// by fraction of the course completed; the out of a route event with different reasons, and
// every tie, by grid order, for which the server takes the lower persona id. The local
// player (the first record) is paid by its place.
TEST_F(GameServerTest, TheServerRanksTheEntrantsAsTheModuleDoesAndPaysTheLocalPlayerByThatRank) {
    gchost::ServerRewards rewards;
    rewards.rankRep = {600, 500, 400, 300, 200, 100};
    struct Entrant {
        int64_t persona;
        FinishReason reason;
        int64_t milliseconds;
        double fraction;
    };
    constexpr auto kCrossed = FinishReason::kReason_CrossedFinish, kBusted = FinishReason::kReason_Busted,
                   kTotalled = FinishReason::kReason_Totalled, kGone = FinishReason::kReason_Disconnected,
                   kRacing = FinishReason::kReason_Unknown;
    const char* const kRoute = "GameCore.Arbitration.RoutePacket";
    const char* const kEscape = "GameCore.Arbitration.TeamEscapePacket";
    const struct {
        const char* name;
        const char* className;
        std::vector<Entrant> entrants;  // as received, this machine's player first
        std::vector<int64_t> order;     // persona ids in the server's rank order
    } cases[] = {
        {"busted alike: the farther first, not the sooner", kRoute, {{1, kBusted, 5000, 0.2}, {2, kBusted, 20000, 0.8}}, {2, 1}},
        {"out for two reasons: grid order, not the fraction", kRoute, {{2, kBusted, 5000, 0.8}, {1, kTotalled, 9000, 0.2}}, {1, 2}},
        {"out alike with equal fractions: grid order", kRoute, {{2, kBusted, 1000, 0.5}, {1, kBusted, 9000, 0.5}}, {1, 2}},
        {"disconnected behind the busted whatever the fractions", kRoute,
         {{1, kGone, 100, 0.9}, {3, kGone, 100, 0.95}, {4, kGone, 100, 0.9}, {2, kBusted, 9000, 0.1}}, {2, 3, 1, 4}},
        {"crossed the line: the shorter time, equal times by grid order", kRoute,
         {{3, kCrossed, 9000, 1.0}, {2, kCrossed, 9000, 1.0}, {1, kCrossed, 9500, 1.0}}, {2, 3, 1}},
        {"finished otherwise: by fraction, not by time", kRoute,
         {{1, kCrossed, 1000, 0.5}, {2, FinishReason::kReason_ChallengeCompleted, 9000, 0.7}}, {2, 1}},
        {"finished, racing, out, whatever the fractions", kRoute,
         {{1, kBusted, 100, 0.9}, {2, kRacing, 100, 0.8}, {3, FinishReason::kReason_Evaded, 9000, 0.1}}, {3, 2, 1}},
        {"racing with no fraction: grid order, not time", kRoute, {{2, kRacing, 100, 0.0}, {1, kRacing, 9000, 0.0}}, {1, 2}},
        {"racing with equal fractions: grid order", kRoute, {{2, kRacing, 100, 0.4}, {1, kRacing, 9000, 0.4}}, {1, 2}},
        {"three out in a circle: the same ranking whichever came first", kRoute,
         {{3, kBusted, 0, 0.8}, {2, kTotalled, 0, 0.5}, {1, kBusted, 0, 0.2}}, {1, 2, 3}},
        {"three out in a circle, received the other way round", kRoute,
         {{1, kBusted, 0, 0.2}, {2, kTotalled, 0, 0.5}, {3, kBusted, 0, 0.8}}, {1, 2, 3}},
        {"team escape: the disconnected are out, by fraction", kEscape,
         {{1, kBusted, 100, 0.1}, {2, kGone, 9000, 0.9}, {3, kTotalled, 100, 0.5}}, {2, 3, 1}},
        {"team escape: out with fractions within 0.0001 tie, in grid order", kEscape,
         {{2, kBusted, 100, 0.50005}, {1, kBusted, 9000, 0.5}}, {1, 2}},
        {"team escape: finished, racing, out", kEscape,
         {{1, kGone, 100, 0.9}, {2, kRacing, 100, 0.8}, {3, kCrossed, 9000, 0.1}, {4, kCrossed, 8000, 0.1}}, {4, 3, 2, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<gchost::RecordData> records;
        for (const Entrant& e : c.entrants) {
            gchost::RecordData r = RemoteRoute(e.persona, 1, e.milliseconds);  // every machine ranks its own player first
            r.className = c.className;
            r.fields["FinishReason"] = static_cast<int64_t>(e.reason);
            r.fields["FractionCompleted"] = e.fraction;
            records.push_back(r);
        }
        const auto xml = GameServer::BuildVerdict(77, records, rewards);
        ASSERT_TRUE(xml);
        const auto verdict = gchost::ReadVerdict(*xml);
        ASSERT_TRUE(verdict);
        ASSERT_EQ(verdict->entrants.size(), c.order.size());
        for (size_t i = 0; i < c.order.size(); ++i) {
            EXPECT_EQ(verdict->entrants[i].personaId, c.order[i]) << "place " << i + 1;
            EXPECT_EQ(verdict->entrants[i].ranking, static_cast<int32_t>(i) + 1);
        }
        const auto local = std::find(c.order.begin(), c.order.end(), c.entrants[0].persona) - c.order.begin();
        EXPECT_EQ(verdict->finalRep, rewards.rankRep[static_cast<size_t>(local)]) << "this machine's player is paid by its place";
    }

    // A linked pair: each machine holds its own player's record first, both ranked 1 by their
    // machines. Both verdicts rank the faster first, and pay the slower's machine the second place.
    const gchost::RecordData player = RemoteRoute(1, 1, 7350), rival = RemoteRoute(2, 1, 7750);
    for (const auto& [records, rep, part] : {std::tuple{std::vector{player, rival}, 600, "Player1"},
                                            std::tuple{std::vector{rival, player}, 500, "Player2"}}) {
        SCOPED_TRACE(part);
        const auto xml = GameServer::BuildVerdict(77, records, rewards);
        ASSERT_TRUE(xml);
        const auto verdict = gchost::ReadVerdict(*xml);
        ASSERT_TRUE(verdict && verdict->entrants.size() == 2u);
        EXPECT_EQ(verdict->entrants[0].personaId, 1);
        EXPECT_EQ(verdict->entrants[0].ranking, 1);
        EXPECT_EQ(verdict->entrants[1].personaId, 2);
        EXPECT_EQ(verdict->entrants[1].ranking, 2);
        EXPECT_EQ(verdict->finalRep, rep);
        pugi::xml_document document;
        ASSERT_TRUE(document.load_string(xml->c_str()));
        EXPECT_STREQ(document.document_element().child("Accolades").child("RewardInfo").child("RewardPart").child_value("RewardType"), part);
    }
}

// A linked pair plays one event under a session: a relayed record naming another event than
// this machine plays under that session, or a peer that says it plays another, is refused, and
// the mismatch names the peer and both events. A record of the same event, one that names no
// event, and one of a session this machine plays nothing under are judged as before.
TEST_F(GameServerTest, ARecordOrAPeerOfAnotherEventUnderTheSameSessionIsRefused) {
    constexpr uint32_t kOurs = 0x1111, kTheirs = 0x2222;
    Server().peerPersona = [](uint16_t peer) -> std::optional<int64_t> { return peer == 7001 ? 9 : 11; };
    const struct {
        const char* name;
        bool relayed;         // a relayed record, else the peer's word
        int64_t session;
        uint32_t key;
        bool refused;
    } cases[] = {
        {"a record of the same event", true, 77, kOurs, false},
        {"a record naming no event", true, 77, 0, false},
        {"a record of another session", true, 78, kTheirs, false},
        {"the peer plays the same event", false, 77, kOurs, false},
        {"the peer plays another session's event", false, 78, kTheirs, false},
        {"the peer plays no event", false, 0, 0, false},
        {"a record of another event", true, 77, kTheirs, true},
        {"the peer plays another event", false, 77, kTheirs, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Server().otherEvent.reset();
        Server().relayCounts = {};
        Server().PlaysEvent(76, 0x3333);  // an earlier event
        Server().PlaysEvent(77, kOurs);
        EXPECT_EQ(Server().EventOf(77), kOurs);
        gchost::PlayedEvent said;
        said.session = c.session;
        said.key = c.key;
        const bool taken = c.relayed ? Server().ReceiveRelayed(7001, *gchost::EncodeArbitration(c.session, RemoteRoute(9, 1, 59000), c.key))
                                     : Server().PeerPlays(7001, said);
        EXPECT_EQ(taken, !c.refused);
        EXPECT_EQ(Server().relayCounts.droppedOtherEvent, c.relayed && c.refused ? 1u : 0u);
        ASSERT_EQ(Server().otherEvent.has_value(), c.refused);
        if (c.refused) {
            EXPECT_EQ(*Server().otherEvent, "127.0.0.1:7001 plays event " + gchost::KeyText(kTheirs) + " under session 77, this host " +
                                                gchost::KeyText(kOurs) + ": a linked pair plays one event under a session");
        }
    }
}

// The players of the event this machine plays are the human drivers it takes as entrants (those
// the engine says are queued as the event asks of each), whatever the kind of event, told once
// the frame in which it took them has ended: not an artificial driver, nor one not queued, nor
// one asked of in a later frame; an event entered afresh takes its own, and one that asked and
// took no human player says so.
TEST_F(GameServerTest, TheEventsPlayersAreTheHumanDriversItTookToldOnceTheFrameItTookThemEnded) {
    using gchost::OpponentKind;
    gchost::GameplayState& gameplay = World().gameplay;
    const gchost::HostOpponent& player = gameplay.AddOpponent(OpponentKind::LocalHuman, 5, "Player");
    const gchost::HostOpponent& rival = gameplay.AddOpponent(OpponentKind::RemoteHuman, 3, "Rival");
    const gchost::HostOpponent& idle = gameplay.AddOpponent(OpponentKind::RemoteHuman, 4, "Idle");
    const gchost::HostOpponent& artificial = gameplay.AddOpponent(OpponentKind::LocalArtificial, 1, "Razor");
    const gchost::HostOpponent& late = gameplay.AddOpponent(OpponentKind::RemoteHuman, 6, "Late");
    auto players = [&] { return Server().Playing().entrants; };
    EXPECT_FALSE(players()) << "no event";
    Server().Frame(10);
    Server().AskedQueued(player, true);  // asked of before the event is entered: not its entrant
    Server().PlaysEvent(77, 0x1111);
    EXPECT_FALSE(players()) << "not taken yet";
    Server().AskedQueued(player, true);
    Server().AskedQueued(rival, true);
    Server().AskedQueued(idle, false);
    Server().AskedQueued(artificial, true);
    Server().AskedQueued(rival, true);  // asked of twice
    EXPECT_FALSE(players()) << "the frame that takes them has not ended";
    Server().Frame(11);
    Server().AskedQueued(late, true);  // a later frame's
    EXPECT_EQ(players(), (std::vector<int64_t>{3, 5}));
    Server().Frame(12);
    EXPECT_EQ(players(), (std::vector<int64_t>{3, 5}));

    Server().PlaysEvent(78, 0x2222);
    EXPECT_FALSE(players()) << "the next event has taken none yet";
    Server().AskedQueued(artificial, true);
    Server().AskedQueued(idle, false);
    Server().Frame(13);
    EXPECT_EQ(players(), std::vector<int64_t>{}) << "asked, and took no human player";
}

// A peer speaks for its own machine's player only: a relayed record naming another persona
// than the one that peer announced, or this machine's player, is dropped and counted, and
// does not count as the peer's record, whose verdict still waits for the genuine one.
TEST_F(GameServerTest, APeersRelayedRecordIsTakenOnlyForThePersonaThatPeerAnnounced) {
    Server().replyAfterFrames = 0;
    Server().linkedPeers = [] { return std::vector<uint16_t>{7001}; };
    std::optional<int64_t> announced;  // nothing said yet
    Server().peerPersona = [&](uint16_t peer) { return peer == 7001 ? announced : std::nullopt; };
    Server().localPersona = [] { return std::optional<int64_t>(5); };
    gchost::RecordData forgedOwn = RemoteRoute(5, 9, 999999);
    forgedOwn.fields["FinishReason"] = int64_t{0x40a};

    EXPECT_FALSE(Server().ReceiveRelayed(7001, 77, RemoteRoute(9, 1, 59000))) << "before the peer announced its player";
    announced = 9;
    EXPECT_FALSE(Server().ReceiveRelayed(7001, 77, forgedOwn)) << "this machine's own player";
    EXPECT_FALSE(Server().ReceiveRelayed(7001, 77, RemoteRoute(12, 1, 1))) << "another persona";
    EXPECT_FALSE(Server().ReceiveRelayed(7002, 77, RemoteRoute(9, 1, 1))) << "a peer that announced nothing";
    const uint8_t garbage[] = {1, 2, 3};
    EXPECT_FALSE(Server().ReceiveRelayed(7001, garbage));
    EXPECT_EQ(Server().relayCounts.taken, 0u);
    EXPECT_EQ(Server().relayCounts.droppedPersona, 3u);
    EXPECT_EQ(Server().relayCounts.droppedLocalPlayer, 1u);
    EXPECT_EQ(Server().relayCounts.droppedNotARecord, 1u);

    EXPECT_TRUE(Server().Receive(77, RemoteRoute(5, 1, 61000)));
    for (int64_t frame = 0; frame < 10; ++frame) Server().Frame(frame);
    EXPECT_TRUE(Server().sent.empty()) << "the peer's own record is still to come";
    const auto body = gchost::EncodeArbitration(77, RemoteRoute(9, 1, 59000));
    ASSERT_TRUE(body);
    EXPECT_TRUE(Server().ReceiveRelayed(7001, *body));
    EXPECT_EQ(Server().relayCounts.taken, 1u);
    Server().Frame(10);
    ASSERT_EQ(Server().sent.size(), 1u);
    const auto verdict = gchost::ReadVerdict(Server().sent[0].xml);
    ASSERT_TRUE(verdict);
    ASSERT_EQ(verdict->entrants.size(), 2u);
    EXPECT_EQ(verdict->entrants[0].personaId, 9);
    EXPECT_EQ(verdict->entrants[1].personaId, 5);
    EXPECT_EQ(verdict->entrants[1].eventDurationInMilliseconds, 61000u) << "this machine's own result stands";
    EXPECT_EQ(verdict->entrants[1].finishReason, 6);
}

// Records relayed for sessions this machine does not run are kept for a bounded number of
// sessions, the oldest given up first; a flood of them neither grows memory without bound
// nor pushes out the peer's record of the session this machine runs, which may come first.
TEST_F(GameServerTest, AFloodOfRecordsForNewSessionsIsBoundedAndKeepsThePeersRecordOfARunningSession) {
    Server().replyAfterFrames = 0;
    Server().linkedPeers = [] { return std::vector<uint16_t>{7001}; };
    Server().peerPersona = [](uint16_t) { return std::optional<int64_t>(9); };
    Server().runsSession = [](int64_t session) { return session == 77; };
    constexpr int64_t kFlood = 20000;
    for (int64_t i = 0; i < kFlood; ++i) {
        if (i == kFlood / 2) {
            ASSERT_TRUE(Server().ReceiveRelayed(7001, 77, RemoteRoute(9, 1, 59000)));
        }
        ASSERT_TRUE(Server().ReceiveRelayed(7001, 1000 + i, RemoteRoute(9, 1, 1)));
    }
    EXPECT_EQ(Server().relayCounts.droppedForeign, static_cast<uint64_t>(kFlood) - GameServer::kMaxForeignSessions)
        << "only the latest sessions kept";
    EXPECT_EQ(Server().relayCounts.taken, GameServer::kMaxForeignSessions + 1) << "those kept, and no record given up";
    ExpectVerdictWithThePeersRecord(77);
}

/// A peer linked to this host over loopback, whose player is persona 9 (this host's is 5): what
/// it relays reaches the stand-in as it arrives, as in a linked run.
struct RelayingPeer {
    gchost::PeerLink peer{0}, self{0};
    gchost::NetState peerNet, selfNet;

    explicit RelayingPeer(GameServer& server) {
        peer.SetPeers({self.Port()});
        self.SetPeers({peer.Port()});
        selfNet.onRelayed = [&server](uint16_t from, std::span<const uint8_t> body) { server.ReceiveRelayed(from, body); };
        server.linkedPeers = [this] { return std::vector<uint16_t>{peer.Port()}; };
        server.peerPersona = [this](uint16_t port) -> std::optional<int64_t> {
            return self.PeerStates().at(0).port == port ? self.PeerStates()[0].persona : std::nullopt;
        };
        server.localPersona = [] { return std::optional<int64_t>(5); };
        // The peer announces its player (it waits for no answer here).
        peer.SetLocalPersona(9);
        peer.AwaitFrame(-1, peerNet, std::chrono::milliseconds(1));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (self.PeerStates()[0].persona != 9 && std::chrono::steady_clock::now() < deadline) self.Poll(selfNet);
    }
    [[nodiscard]] bool Announced() const { return self.PeerStates()[0].persona == 9; }
    void Relay(int64_t session, const gchost::RecordData& record) { peer.SendArbitration(*gchost::EncodeArbitration(session, record)); }
    /// Polls for a while, so that what was relayed has arrived.
    void Settle() {
        for (int settle = 0; settle < 20; ++settle) {
            self.Poll(selfNet);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
};

// Through the link: the peer's port floods this host with relayed records of other personas
// and new sessions, the genuine record among them. Each is judged as it arrives, so the
// forged ones are dropped and counted and take no room from the genuine one.
TEST_F(GameServerTest, AFloodFromThePeersPortDoesNotCrowdOutItsGenuineRecord) {
    RelayingPeer link(Server());
    ASSERT_TRUE(link.Announced());
    Server().replyAfterFrames = 0;
    Server().runsSession = [](int64_t session) { return session == 77; };

    // Bursts of forged records, each polled before the next so that the socket's buffer
    // keeps them all; the genuine record in the middle of a burst.
    constexpr int kBursts = 20, kBurst = 100;
    for (int burst = 0; burst < kBursts; ++burst) {
        for (int i = 0; i < kBurst; ++i) {
            if (burst == kBursts / 2 && i == kBurst / 2) link.Relay(77, RemoteRoute(9, 1, 59000));
            const int64_t session = 1000 + burst * kBurst + i;
            link.Relay(session, RemoteRoute(i % 2 == 0 ? 5 : 12, 1, 1));
        }
        link.Settle();
    }
    EXPECT_EQ(Server().relayCounts.taken, 1u);
    EXPECT_EQ(Server().relayCounts.droppedPersona + Server().relayCounts.droppedLocalPlayer, static_cast<uint64_t>(kBursts * kBurst));
    ExpectVerdictWithThePeersRecord(77);
}

// The peer relays its record of session 900 before this host has entered it (a peer ahead by
// a few frames), then records of 20 sessions this host's script never enters: its record of
// 900 is kept until this host plays 900, and its verdict holds both players; the records of
// the others stay bounded. Once this host's event of 900 has ended, a record of 900 counts
// among those bounded.
TEST_F(GameServerTest, APeersRecordOfASessionThisHostIsStillToPlayIsKeptUntilItIsPlayed) {
    RelayingPeer link(Server());
    ASSERT_TRUE(link.Announced());
    Server().replyAfterFrames = 0;
    Server().sessionsToPlay = {900};
    constexpr int64_t kOthers = 20;
    link.Relay(900, RemoteRoute(9, 1, 59000));
    for (int64_t i = 0; i < kOthers; ++i) link.Relay(1000 + i, RemoteRoute(9, 1, 1));
    link.Settle();
    EXPECT_EQ(Server().relayCounts.droppedForeign, static_cast<uint64_t>(kOthers) - GameServer::kMaxForeignSessions);
    EXPECT_EQ(Server().RelayedFor(900), std::vector<uint16_t>{link.peer.Port()});

    Server().PlaysEvent(900, 0xda25ae8e);
    ExpectVerdictWithThePeersRecord(900);

    Server().EventEnded(900);
    link.Relay(900, RemoteRoute(9, 1, 59000));
    for (int64_t i = 0; i < static_cast<int64_t>(GameServer::kMaxForeignSessions); ++i) link.Relay(2000 + i, RemoteRoute(9, 1, 1));
    link.Settle();
    EXPECT_TRUE(Server().RelayedFor(900).empty()) << "given up like any session this host will not play";
    EXPECT_EQ(Server().relayCounts.droppedForeign, static_cast<uint64_t>(kOthers) + 1);
}

// A peer no longer linked (lost, or done with its run) is not waited for, and no peer is
// waited for longer than the bound; a pursuit's verdict waits for none.
TEST_F(GameServerTest, ALinkedHostsVerdictDoesNotWaitForAPeerThatIsGoneOrSilentTooLong) {
    Server().replyAfterFrames = 1;
    std::vector<uint16_t> linked = {7001};
    Server().linkedPeers = [&] { return linked; };
    EXPECT_TRUE(Server().Receive(1, RemoteRoute(5, 1, 1000)));
    int64_t frame = 0;
    for (; frame < GameServer::kPeerWaitFrames; ++frame) Server().Frame(frame);
    EXPECT_TRUE(Server().sent.empty());
    Server().Frame(frame++);
    Server().Frame(frame++);
    ASSERT_EQ(Server().sent.size(), 1u) << "after the bound and the reply delay";

    EXPECT_TRUE(Server().Receive(2, RemoteRoute(5, 1, 1000)));
    Server().Frame(frame++);
    EXPECT_EQ(Server().sent.size(), 1u);
    linked.clear();  // the peer is lost
    Server().Frame(frame++);
    Server().Frame(frame++);
    EXPECT_EQ(Server().sent.size(), 2u);

    linked = {7001};
    gchost::RecordData pursuit = RemoteRoute(5, 1, 1000);
    pursuit.className = "GameCore.Arbitration.PursuitPacket";
    ASSERT_EQ(GameServer::VerdictRoot(pursuit.className), "PursuitEventResult");
    EXPECT_TRUE(Server().Receive(3, pursuit));
    Server().Frame(frame++);
    Server().Frame(frame++);
    EXPECT_EQ(Server().sent.size(), 3u);
}

TEST_F(GameServerTest, OnlyArbitrationRecordsAreReceived) {
    auto unknown = gchost::RecordData{};
    unknown.className = "Interop.RouteArbitratedPacket";
    EXPECT_FALSE(Server().Receive(1, unknown));
    EXPECT_FALSE(Server().Arbitrate(1, nullptr));
    int notARecord = 0;
    EXPECT_FALSE(Server().Arbitrate(1, &notARecord));
    Server().replyAfterFrames = 0;
    Server().Frame(0);
    EXPECT_TRUE(Server().sent.empty());
    EXPECT_FALSE(gchost::ReadVerdict("<EventTimedOut/>").has_value());
    EXPECT_FALSE(gchost::ReadVerdict("not xml <").has_value());
}

TEST_F(GameServerTest, TheScenarioSectionConfiguresDelayRewardsAndScriptedNotices) {
    Server().Configure(nlohmann::json::parse(R"({
        "replyAfterFrames": 5,
        "rewards": { "rankRep": [100], "parts": [ { "type": "TimeBonus", "category": "Bonus", "rep": 50 } ] },
        "script": [ { "frame": 2, "notice": "EventTimingOut", "eventSessionId": 7, "timeInMilliseconds": 90000 },
                    { "frame": 2, "notice": "AnnounceIncrement", "eventSessionId": 7, "announcementId": 3,
                      "increment": 1, "personaId": 42 },
                    { "frame": 4, "notice": "EventTimedOut", "eventSessionId": 7 } ] })"));
    EXPECT_EQ(Server().replyAfterFrames, 5);
    ASSERT_EQ(Server().rewards.parts.size(), 1u);
    for (int64_t frame = 0; frame <= 4; ++frame) Server().Frame(frame);
    ASSERT_EQ(Server().sent.size(), 3u);
    EXPECT_EQ(Server().sent[0].root, "EventTimingOut");
    EXPECT_EQ(Server().sent[2].frame, 4);

    pugi::xml_document timing;
    ASSERT_TRUE(timing.load_string(Server().sent[0].xml.c_str()));
    EXPECT_STREQ(timing.document_element().name(), "EventTimingOut");
    EXPECT_STREQ(timing.document_element().child_value("EventSessionId"), "7");
    EXPECT_STREQ(timing.document_element().child_value("TimeInMilliseconds"), "90000");
    pugi::xml_document announce;
    ASSERT_TRUE(announce.load_string(Server().sent[1].xml.c_str()));
    const char* order[] = {"AnnouncementId", "EventSessionId", "Increment", "PersonaId"};
    size_t i = 0;
    for (pugi::xml_node child : announce.document_element().children()) EXPECT_STREQ(child.name(), order[i++]);
    EXPECT_EQ(i, 4u);

    const char* bad[] = {R"([])", R"({"replyAfterFrames": -1})", R"({"replyAfterFrames": "soon"})",
                         R"({"script": [ { "notice": "Verdict" } ]})", R"({"rewards": { "rankRep": [ "a" ] }})",
                         R"({"script": {}})"};
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        GameServer fresh;
        EXPECT_THROW(fresh.Configure(nlohmann::json::parse(text)), gchost::ScenarioError);
    }
}

}  // namespace
}  // namespace gamecore
