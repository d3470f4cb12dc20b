// The sessions a linked host plays, compared with a peer's as each word comes: verdicts as
// soon as both are held, for every session however many; the event's terms of one frame; its
// entrants once both took them; the players who left by the last words; and what is kept
// meanwhile.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "linked/LinkedSessions.h"
#include "net/ArbitrationRelay.h"
#include "net/GameplayRecord.h"
#include "net/PeerLink.h"
#include "runtime/HostApp.h"
#include "scenario/ScenarioScript.h"
#include "server/GameServerDriver.h"
#include "world/World.h"

namespace gchost {
namespace {

constexpr uint16_t kPeer = 7001;
const std::string kAtPeer = "127.0.0.1:7001";

struct LinkedSessionsTest : ::testing::Test {
    LinkedSessionsTest() {
        ResetWorld();
        link.SetPeers({kPeer});
    }
    ~LinkedSessionsTest() override { ResetWorld(); }

    /// What a host says of the event of a session: its entrants when given, and those that left.
    static PlayedEvent Word(int64_t session, std::optional<std::vector<int64_t>> entrants = std::nullopt, std::vector<int64_t> left = {},
                            std::vector<int64_t> lost = {}) {
        PlayedEvent word;
        word.session = session;
        word.key = 0x1111;
        word.laps = 3;
        word.entrants = std::move(entrants);
        word.left = std::move(left);
        word.lost = std::move(lost);
        return word;
    }
    /// A route verdict of the session: persona 1 first in 50 s, persona 2 second in 51 s.
    static HeldVerdict Verdict(int64_t session) {
        return HeldVerdict{session, "RouteEventResult", {{1, 1, 6, 50000}, {2, 2, 6, 51000}}};
    }
    static std::vector<uint8_t> Body(const HeldVerdict& verdict) { return *EncodeVerdict(verdict); }
    /// What a call threw, or empty.
    static std::string Thrown(const std::function<void()>& call) {
        try {
            call();
        } catch (const std::runtime_error& error) {
            return error.what();
        }
        return {};
    }

    PeerLink link{0};
};

// This host's verdict and the peer's are compared once both are here, whichever came last;
// each entrant whose result differs is named with both values, and the difference stays seen
// once the peer is lost. A session compared keeps no verdict.
TEST_F(LinkedSessionsTest, VerdictsAreComparedAsSoonAsBothAreHeldWhicheverComesLast) {
    HeldVerdict swapped = Verdict(900);
    std::swap(swapped.entrants[0].ranking, swapped.entrants[1].ranking);
    HeldVerdict alone = Verdict(900);
    alone.entrants.pop_back();
    const std::string differ = "peer link: session 900's verdicts differ on (persona ";
    const struct {
        const char* name;
        HeldVerdict theirs;
        std::vector<std::string> said;
    } cases[] = {
        {"alike", Verdict(900), {}},
        {"ranks swapped", swapped,
         {differ + "1): rank 1, kReason_CrossedFinish, 50.000 s here, rank 2, kReason_CrossedFinish, 50.000 s at " + kAtPeer,
          differ + "2): rank 2, kReason_CrossedFinish, 51.000 s here, rank 1, kReason_CrossedFinish, 51.000 s at " + kAtPeer}},
        {"a player the peer's lacks", alone, {differ + "2): rank 2, kReason_CrossedFinish, 51.000 s here, not named at " + kAtPeer}},
    };
    for (const auto& c : cases)
        for (const bool oursFirst : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (oursFirst ? ", this host's first" : ", the peer's first"));
            link.SetPeers({kPeer});  // afresh: linked
            LinkedSessions sessions(link, {900});
            sessions.Said(Word(900));
            sessions.Heard(kPeer, Word(900));
            const std::function<void()> hold = [&] { sessions.Held(Verdict(900)); };
            const std::function<void()> tell = [&] { EXPECT_TRUE(sessions.Told(kPeer, Body(c.theirs))); };
            (oursFirst ? hold : tell)();
            EXPECT_TRUE(sessions.Differences().empty()) << "compared before both are here";
            (oursFirst ? tell : hold)();
            EXPECT_EQ(sessions.Differences(), c.said);
            EXPECT_EQ(sessions.Kept(), 2u) << "the verdicts compared are let go; the two words of the session under way stay";
            link.Lose(kPeer);
            EXPECT_EQ(sessions.Differences(), c.said) << "the peer's loss takes nothing back";
            EXPECT_EQ(sessions.AtEnd(), std::vector<std::string>{});
        }
}

// A verdict told for a session this host's scenario never plays is counted and not kept, and
// takes the place of none it plays: forty of them leave the genuine verdict to be compared. One
// of a session the scenario plays later is kept until this host holds its own. A verdict told
// again once compared, and a body that is no verdict, are counted and not kept.
TEST_F(LinkedSessionsTest, AVerdictOfASessionThisHostNeverPlaysIsNotKeptAndPushesNoneOut) {
    LinkedSessions sessions(link, {900, 901});
    sessions.Said(Word(900));
    EXPECT_TRUE(sessions.Told(kPeer, Body(Verdict(901))));  // the session the scenario plays next
    for (int64_t forged = 1000; forged < 1040; ++forged) EXPECT_FALSE(sessions.Told(kPeer, Body(Verdict(forged))));
    EXPECT_FALSE(sessions.Told(kPeer, std::vector<uint8_t>(7, 0xFF)));
    EXPECT_EQ(sessions.VerdictCounts().droppedUnplayed, 40u);
    EXPECT_EQ(sessions.VerdictCounts().droppedNotAVerdict, 1u);
    HeldVerdict other = Verdict(900);
    other.entrants[1].durationInMilliseconds = 52000;
    EXPECT_TRUE(sessions.Told(kPeer, Body(other)));
    sessions.Held(Verdict(900));
    ASSERT_EQ(sessions.Differences().size(), 1u);
    EXPECT_EQ(sessions.Differences()[0].rfind("peer link: session 900's verdicts differ on (persona 2): rank 2, kReason_CrossedFinish, 51.000 s "
                                              "here, rank 2, kReason_CrossedFinish, 52.000 s at ",
                                              0),
              0u);
    EXPECT_FALSE(sessions.Told(kPeer, Body(Verdict(900))));
    EXPECT_EQ(sessions.VerdictCounts().droppedCompared, 1u);
    sessions.Said(Word(901));
    sessions.Held(Verdict(901));
    EXPECT_EQ(sessions.Differences().size(), 1u) << "the next session's verdicts, told before this host played it, are alike";
    EXPECT_EQ(sessions.VerdictCounts().verdicts, 2u);
}

// A long linked run: each of 1,600 sessions is played, its entrants told, its verdicts held
// and compared, its event ended; nothing of a session is kept once it is compared, so what the
// sessions hold never grows with the run.
TEST_F(LinkedSessionsTest, NothingOfASessionIsKeptOnceItIsCompared) {
    constexpr int64_t kSessions = 1600;
    std::vector<int64_t> ids;
    for (int64_t id = 1; id <= kSessions; ++id) ids.push_back(id);
    LinkedSessions sessions(link, ids);
    size_t most = 0;
    for (int64_t id = 1; id <= kSessions; ++id) {
        PlayedEvent word = Word(id, std::vector<int64_t>{1, 2});
        sessions.Said(word);
        sessions.Heard(kPeer, word);
        sessions.Held(Verdict(id));
        EXPECT_TRUE(sessions.Told(kPeer, Body(Verdict(id))));
        most = std::max(most, sessions.Kept());
        word.over = true;
        sessions.Said(word);
        sessions.Heard(kPeer, word);
        EXPECT_EQ(sessions.Kept(), 0u) << "session " << id;
    }
    EXPECT_EQ(most, 2u) << "the two words of the session under way";
    EXPECT_TRUE(sessions.Differences().empty());
    EXPECT_TRUE(sessions.AtEnd().empty());
}

// The event's terms, as both said them of one frame, must be alike once both play one session:
// the first difference is named with both values. Another session, or a peer that plays none,
// is not compared.
TEST_F(LinkedSessionsTest, TheEventsTermsAreComparedAsBothSaidThemOfOneFrame) {
    LinkedSessions sessions(link, {77});
    PlayedEvent ours = Word(77);
    ours.route = 0xabc, ours.records = 0x123, ours.script = 0x456;
    auto with = [&](const std::function<void(PlayedEvent&)>& change) {
        PlayedEvent theirs = ours;
        change(theirs);
        return theirs;
    };
    const std::string plays = "peer link: 127.0.0.1:7001 plays event 0x00001111 under session 77 with other ";
    const std::string alike = " here: linked hosts define each event they play alike";
    const struct {
        const char* name;
        PlayedEvent theirs;
        std::string said;  // empty: alike
    } cases[] = {
        {"alike", ours, ""},
        {"other laps", with([](PlayedEvent& e) { e.laps = 5; }), plays + "laps: 5 there; 3" + alike},
        {"another route", with([](PlayedEvent& e) { e.route = 0xdef; }),
         plays + "route (its layout and every record reached from it, with their parents and triggers): 0x0000000000000def there; "
                 "0x0000000000000abc" + alike},
        {"other records", with([](PlayedEvent& e) { e.records = 0x124; }),
         plays + "records (the event's and every one reached from it, with their parents and triggers): 0x0000000000000124 there; "
                 "0x0000000000000123" + alike},
        {"another script", with([](PlayedEvent& e) { e.script = 0x457; }),
         plays + "game-server script (the notices it sends for the session): 0x0000000000000457 there; 0x0000000000000456" + alike},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Thrown([&] { sessions.Compare(kPeer, c.theirs, ours); }), c.said);
        PlayedEvent elsewhere = c.theirs;
        elsewhere.session = 78;
        EXPECT_EQ(Thrown([&] { sessions.Compare(kPeer, elsewhere, ours); }), "") << "another session is not compared";
        EXPECT_EQ(Thrown([&] { sessions.Compare(kPeer, c.theirs, Word(0)); }), "") << "this host plays none";
    }
}

// The entrants are compared once both hosts told them, whenever each word came; a
// player lost with its host on either side is no difference (the other host may race with it
// still, or not have lost it yet); every entrant counts, however many.
TEST_F(LinkedSessionsTest, TheEntrantsAreComparedOnceBothTookThemPlayersLostAside) {
    std::vector<int64_t> many;
    for (int64_t persona = 1; persona <= 200; ++persona) many.push_back(persona);
    std::vector<int64_t> manyButLast(many.begin(), many.end() - 1);
    const struct {
        const char* name;
        PlayedEvent ours, theirs;
        std::string said;  // empty: alike
    } cases[] = {
        {"alike", Word(900, std::vector<int64_t>{1, 2}), Word(900, std::vector<int64_t>{1, 2}), ""},
        {"a third here", Word(900, std::vector<int64_t>{1, 2, 3}), Word(900, std::vector<int64_t>{1, 2}),
         "peer link: 127.0.0.1:7001 plays event 0x00001111 under session 900 with other players: persona 1, persona 2 there; persona 1, persona 2, "
         "persona 3 here: linked hosts define each event they play alike"},
        {"a third here, lost there", Word(900, std::vector<int64_t>{1, 2, 3}), Word(900, std::vector<int64_t>{1, 2}, {}, {3}), ""},
        {"a third there, lost here", Word(900, std::vector<int64_t>{1, 2}, {}, {3}), Word(900, std::vector<int64_t>{1, 2, 3}), ""},
        {"the two hundredth only here", Word(900, many), Word(900, manyButLast), "…persona 199, persona 200 here"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LinkedSessions sessions(link, {900});
        sessions.Said(c.ours);
        sessions.Heard(kPeer, Word(900));  // its event has not taken them yet
        const std::string thrown = Thrown([&] { sessions.Heard(kPeer, c.theirs); });
        if (c.said.rfind("…", 0) == 0) {
            EXPECT_NE(thrown.find(c.said.substr(3)), std::string::npos) << thrown;
        } else {
            EXPECT_EQ(thrown, c.said);
        }
    }
}

// The players who left an event (but with their host) are compared by each host's last word of
// it: once its event is over there, or it plays another; a player that left on both sides at
// other moments is no difference, nor one lost with its host on one side.
TEST_F(LinkedSessionsTest, ThePlayersWhoLeftAreComparedByTheLastWords) {
    const std::vector<int64_t> three{1, 2, 3};
    const struct {
        const char* name;
        std::vector<PlayedEvent> ours, theirs;  // in order
        bool over;                              // the last words say the event is over; else the next session is played
        std::vector<std::string> said;
    } cases[] = {
        {"left here only", {Word(900, three, {3})}, {Word(900, three)}, false,
         {"peer link: session 900's players who left it differ: persona 3 here, no player at 127.0.0.1:7001: a player leaves an event on every "
          "linked host that plays it, or on none"}},
        {"left on both, there later", {Word(900, three, {3})}, {Word(900, three), Word(900, three, {3})}, true, {}},
        {"left there, lost here", {Word(900, three, {}, {3})}, {Word(900, three, {3})}, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LinkedSessions sessions(link, {900, 901});
        for (const PlayedEvent& word : c.ours) sessions.Said(word);
        for (const PlayedEvent& word : c.theirs) sessions.Heard(kPeer, word);
        PlayedEvent ours = c.ours.back(), theirs = c.theirs.back();
        if (c.over) ours.over = theirs.over = true;
        else ours = theirs = Word(901);
        sessions.Heard(kPeer, theirs);
        EXPECT_TRUE(sessions.Differences().empty()) << "this host's last word is still to come";
        sessions.Said(ours);
        EXPECT_EQ(sessions.Differences(), c.said);
    }
}

// A peer that gives this host up leaves it a linked run no longer while an event they raced
// together is under way here, or its verdicts were not compared yet: each named. A peer this
// host lost itself may say later that it gave this host up in turn (the link between them was
// cut both ways): a verdict this host held once no peer was linked any more is let go at once,
// and is still one never compared with that peer.
TEST_F(LinkedSessionsTest, APeerRacedWithIsUnsettledUntilTheEventEndedAndItsVerdictsWereCompared) {
    for (const bool lost : {false, true}) {
        SCOPED_TRACE(lost ? "the peer lost as the event ended here" : "the peer linked");
        link.SetPeers({kPeer});
        LinkedSessions sessions(link, {900});
        EXPECT_FALSE(sessions.Unsettled(kPeer)) << "nothing played";
        sessions.Said(Word(900));
        EXPECT_FALSE(sessions.Unsettled(kPeer)) << "the peer plays none of it";
        sessions.Heard(kPeer, Word(900));
        const std::optional<std::string> underWay = sessions.Unsettled(kPeer);
        ASSERT_TRUE(underWay);
        EXPECT_NE(underWay->find(", while the event 0x00001111 under session 900, which it raced with this host, was under way here"),
                  std::string::npos)
            << *underWay;
        if (lost) {
            ASSERT_TRUE(link.Lose(kPeer));
        }
        PlayedEvent over = Word(900);
        over.over = true;
        sessions.Said(over);
        EXPECT_FALSE(sessions.Unsettled(kPeer)) << "over, and no verdict to compare";
        sessions.Held(Verdict(900));
        const std::optional<std::string> uncompared = sessions.Unsettled(kPeer);
        ASSERT_TRUE(uncompared);
        EXPECT_NE(uncompared->find(", before the verdicts of the event 0x00001111 under session 900, which it raced with this host, were compared"),
                  std::string::npos)
            << *uncompared;
        if (lost) continue;
        sessions.Told(kPeer, Body(Verdict(900)));
        EXPECT_FALSE(sessions.Unsettled(kPeer));
    }
}

/// The body of an 'S' that tells those sessions.
std::vector<uint8_t> SessionsBody(std::initializer_list<int64_t> sessions) {
    std::vector<uint8_t> body;
    for (int64_t session : sessions) AppendLittleEndian64(body, static_cast<uint64_t>(session));
    return body;
}

// The sessions a peer's run plays are those its scenario plays, as it told them at the start,
// before any word of it named them: one this host plays too is unsettled while it is still to
// come here, and while it is under way; one this host never plays is not kept. A body that is no
// list of sessions is refused, and what this host tells is the sessions its own scenario plays.
TEST_F(LinkedSessionsTest, ASessionThePeersRunPlaysIsUnsettledFromTheStartUntilItIsSettled) {
    LinkedSessions sessions(link, {901, 900, 900});
    EXPECT_EQ(sessions.SessionsToTell(), std::vector<std::vector<uint8_t>>{SessionsBody({900, 901})});
    EXPECT_FALSE(sessions.Plays(kPeer, std::vector<uint8_t>(7, 0)));
    EXPECT_FALSE(sessions.Plays(kPeer, {}));
    EXPECT_FALSE(sessions.Unsettled(kPeer));
    EXPECT_TRUE(sessions.Plays(kPeer, SessionsBody({7, 901})));
    const std::optional<std::string> toCome = sessions.Unsettled(kPeer);
    ASSERT_TRUE(toCome);
    EXPECT_NE(toCome->find(" gave this host up after its frame "), std::string::npos) << *toCome;
    EXPECT_NE(toCome->find(", before this host played the event under session 901, which its run plays too: "), std::string::npos) << *toCome;
    sessions.Said(Word(900));
    EXPECT_EQ(sessions.Unsettled(kPeer), toCome) << "the session under way here is not one its run plays";
    sessions.Said(Word(901));
    const std::optional<std::string> underWay = sessions.Unsettled(kPeer);
    ASSERT_TRUE(underWay);
    EXPECT_NE(underWay->find(", while the event 0x00001111 under session 901, which it raced with this host, was under way here"), std::string::npos)
        << *underWay;
    PlayedEvent over = Word(901);
    over.over = true;
    sessions.Said(over);
    EXPECT_FALSE(sessions.Unsettled(kPeer));
}

// A run enters a session by its script's action on a frame it runs, the last among them (that
// frame's engine update handles an enter-event message of it): a session entered on a later
// frame, one that --frames cuts off, is none of its run's. Each host reads its own script so: it
// does not tell its peers it plays such a session, and a peer's run that plays it (that peer's
// frames reach it), giving this host up once the session before is settled, is owed nothing here.
TEST_F(LinkedSessionsTest, ASessionTheRunDoesNotReachIsNeitherToldNorOwed) {
    const nlohmann::json first = {{"frame", 10}, {"post", "GameCore.Messages.OnEnterEvent"}, {"eventSessionId", 900}, {"eventKey", "events.sprint"},
                                  {"connection", 2}};
    auto message = [](int64_t frame) {
        return nlohmann::json{{"frame", frame}, {"post", "GameCore.Messages.OnEnterEvent"}, {"eventSessionId", 901}, {"eventKey", "events.sprint"},
                              {"connection", 2}};
    };
    auto create = [](int64_t frame) {
        return nlohmann::json{{"frame", frame}, {"event", "create"}, {"eventKey", "events.sprint"}, {"eventSessionId", 901}, {"connection", 2}};
    };
    const struct {
        const char* name;
        nlohmann::json second;  // the action that enters session 901
        int64_t frames;         // the run's
        bool reached;
    } cases[] = {
        {"a message ten frames after the last", message(1210), 1200, false},
        {"a message on the frame after the last", message(1200), 1200, false},
        {"a message on the last frame", message(1199), 1200, true},
        {"a creation on the frame after the last", create(1200), 1200, false},
        {"a creation on the last frame", create(1199), 1200, true},
        {"a message in a run that lasts to it", message(1210), 1211, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        link.SetPeers({kPeer});
        LinkedSessions sessions(link, SessionsEntered(ReadScript(nlohmann::json::array({first, c.second})), c.frames));
        EXPECT_EQ(sessions.SessionsToTell(), std::vector<std::vector<uint8_t>>{c.reached ? SessionsBody({900, 901}) : SessionsBody({900})});
        EXPECT_TRUE(sessions.Plays(kPeer, SessionsBody({900, 901})));
        PlayedEvent word = Word(900);
        sessions.Said(word);
        sessions.Heard(kPeer, word);
        word.over = true;
        sessions.Said(word);
        sessions.Heard(kPeer, word);
        const std::optional<std::string> unsettled = sessions.Unsettled(kPeer);
        EXPECT_EQ(unsettled.has_value(), c.reached) << unsettled.value_or("settled");
        if (unsettled) {
            EXPECT_NE(unsettled->find(", before this host played the event under session 901, which its run plays too: "), std::string::npos)
                << *unsettled;
        }
    }
}

// Whom a session's verdict owes (the players its event took here) is kept until that verdict has
// come, however late: one that comes once the event has ended and both last words were compared
// still fails naming the player it leaves out. Once the event has ended with no verdict awaited,
// none can come, and nothing is kept.
TEST_F(LinkedSessionsTest, WhomAVerdictOwesIsKeptUntilItComes) {
    for (const bool awaited : {true, false}) {
        SCOPED_TRACE(awaited ? "its verdict awaited" : "no verdict awaited");
        ResetWorld();
        if (awaited) {
            RecordData own;
            own.className = "GameCore.Arbitration.RoutePacket";
            own.fields = {{"PersonaId", int64_t{1}}, {"Rank", int64_t{1}}, {"EventDurationInMilliseconds", int64_t{50000}}, {"FinishReason", int64_t{6}}};
            ASSERT_TRUE(TheWorld().server.Receive(900, own));
        }
        LinkedSessions sessions(link, {900});
        PlayedEvent word = Word(900, std::vector<int64_t>{1, 2, 3});
        sessions.Said(word);
        sessions.Heard(kPeer, word);
        word.over = true;
        sessions.Said(word);
        sessions.Heard(kPeer, word);
        EXPECT_EQ(sessions.Kept(), awaited ? 1u : 0u);
        if (!awaited) continue;
        sessions.Held(Verdict(900));  // it names personas 1 and 2
        EXPECT_EQ(sessions.Differences(),
                  std::vector<std::string>{"peer link: the verdict RouteEventResult for session 900 does not name (persona 3), whom no linked peer plays"});
        EXPECT_EQ(sessions.Kept(), 1u) << "this host's verdict, until the peer's comes";
    }
}

// What a peer said before it gave this host up is taken in the frame loop, though the peer is
// no longer linked, and compared: its event's players, other than this host's, fail the run.
TEST_F(LinkedSessionsTest, AWordAPeerSaidBeforeItGaveThisHostUpIsCompared) {
    PeerLink peer{0};
    link.SetPeers({peer.Port()});
    peer.SetPeers({link.Port()});
    NetState here, there;
    std::thread start([&] { peer.AwaitFrame(-1, there, std::chrono::seconds(5)); });
    ASSERT_TRUE(link.AwaitFrame(-1, here, std::chrono::seconds(5)).empty());
    start.join();
    peer.SetEvent(Word(900, std::vector<int64_t>{1, 2, 3}));
    peer.AwaitFrame(0, there, std::chrono::milliseconds(1));  // its word of frame 0
    peer.Lose(link.Port());                                    // then it gives this host up
    for (const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
         !link.PeerStates()[0].gaveUp && std::chrono::steady_clock::now() < until;)
        link.Poll(here);
    ASSERT_TRUE(link.PeerStates()[0].gaveUp);
    ASSERT_TRUE(link.PeerStates()[0].EventAt(0));

    LinkedSessions sessions(link, {900});
    link.SetEvent(Word(900, std::vector<int64_t>{1, 2}));
    HostOptions options;
    std::ostringstream out, err;
    HostContext context{options, out, err, nullptr, &link, {}};
    context.sessions = &sessions;
    const std::unique_ptr<FrameDriver> driver = MakeGameServerDriver();
    EXPECT_EQ(Thrown([&] { driver->Frame(context, 1, 1.0 / 60.0); }),
              "peer link: 127.0.0.1:" + std::to_string(peer.Port()) +
                  " plays event 0x00001111 under session 900 with other players: persona 1, persona 2, persona 3 there; persona 1, persona 2 here: "
                  "linked hosts define each event they play alike");
}

}  // namespace
}  // namespace gchost
