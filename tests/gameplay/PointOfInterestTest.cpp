// Points of interest, their manager, the event catalogue that places event markers as points,
// and the world manager's start and clean-up.

#include <algorithm>

#include "engine/world/Streaming.h"
#include "support/HostActs.h"
#include "gameplay/EventRepository.h"
#include "gameplay/GameplayFixture.h"
#include "gameplay/OpponentManager.h"
#include "gameplay/PointOfInterest.h"

namespace gamecore::testing {
namespace {

using GameCore::PointOfInterest;
using GameCore::PoiManager;

/// Places "poi.icon" (with a map icon), "poi.plain", "poi.derived" (a record derived from
/// "kinds.marker") and the event marker instance 0xc577d2f1.
constexpr const char kPlaces[] = R"({
  "records": [
    { "key": "kinds.marker" },
    { "key": "poi.icon", "attributes": [ { "key": "0x5f25a445", "type": "word", "value": "0x1" } ] },
    { "key": "poi.plain" },
    { "key": "poi.derived", "parent": "kinds.marker" },
    { "key": "0xc577d2f1", "attributes": [ { "key": "0x5f25a445", "type": "word", "value": "0x1" } ] }
  ],
  "instances": [ { "key": "poi.icon" }, { "key": "poi.plain" }, { "key": "poi.derived" }, { "key": "0xc577d2f1" } ]
})";

// Each test starts with the instances of kPlaces loaded and an empty set of points. Points made
// through Add belong to the engine's manager, which keeps them listed until they are removed or
// cleaned up.
struct PointOfInterestTest : GameplayTest {
    void SetUp() override {
        GameplayTest::SetUp();
        // Loaded before the journal is switched on, so the engine calls of loading are not
        // recorded.
        Load(nlohmann::json::parse(kPlaces));
        Journal().enabled = true;
    }
    PoiManager& Points() { return *engine->get_PoiManager(); }
    // The default owner 5 is the one the Matches checks rely on. The result is null when the
    // catalogue has no such instance.
    std::shared_ptr<PointOfInterest> Add(const char* instance, uint32_t owner = 5) {
        return Points().Add(owner, Key(instance), std::make_shared<GameCore::Math::Vector3>(1.0f, 2.0f, 3.0f), 0.5f);
    }
    /// The engine calls of one kind since the journal was last cleared, by short name.
    static std::vector<std::string> Calls() {
        // Entries matching none of the names are dropped and the rest keep their order, so
        // comparing the result checks both which calls were made and their sequence. The journal
        // is not cleared here; a caller that wants one step's calls clears it first.
        std::vector<std::string> calls;
        for (const auto& entry : Journal().entries)
            for (const char* name : {"Icon__Enable", "Icon__Disable", "RefreshToken", "Container__Activate", "Container__Deactivate",
                                     "IconManager__Destroy", "StreamingMonitor__Destroy"})
                if (entry.name.find(name) != std::string::npos) calls.emplace_back(name);
        return calls;
    }
    // Counts the tokens of the whole streaming monitor, not of one point, so tests compare it with
    // a count taken earlier.
    static size_t LiveTokens() { return World().moving.streaming.Monitor().tokens.size(); }
};

// Enabled and hidden are kept apart, and a point acts only when the first is set and the second is
// not. Flags::Disposable is the state read when both are set: Hide followed by Enable gives it,
// and Show then turns it into Enabled.
TEST_F(PointOfInterestTest, APointActsOnlyWhileEnabledAndNotHidden) {
    using Flags = PointOfInterest::Flags;
    auto point = Add("poi.icon");
    ASSERT_NE(point, nullptr);
    ASSERT_NE(point->get_Icon(), nullptr) << "the record asks for an icon";
    EXPECT_EQ(Add("poi.plain")->get_Icon(), nullptr);
    // The steps run on one point and build on each other, so their order matters. For example,
    // "show" makes calls only because the point was enabled while hidden, and the last "show"
    // makes none because the step before it disabled the point.
    const struct {
        const char* step;
        std::function<void()> call;
        Flags state;
        std::vector<std::string> calls;
    } steps[] = {
        {"hide", [&] { point->Hide(); }, Flags::Hidden, {"Icon__Disable", "Container__Deactivate"}},
        {"enable while hidden", [&] { point->Enable(); }, Flags::Disposable, {}},
        {"stream in while hidden", [&] { point->OnStreamIn(); }, Flags::Disposable, {"Container__Deactivate"}},
        {"show", [&] { point->Show(); }, Flags::Enabled, {"Icon__Enable", "RefreshToken"}},
        {"stream in", [&] { point->OnStreamIn(); }, Flags::Enabled, {"Container__Activate"}},
        {"disable", [&] { point->Disable(); }, Flags::None, {"Icon__Disable", "Container__Deactivate"}},
        {"show while disabled", [&] { point->Show(); }, Flags::None, {}},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.step);
        // Cleared for each step, so an empty expected list means that this step made no engine
        // call of the listed kinds.
        Journal().Clear();
        s.call();
        EXPECT_EQ(point->get_State(), s.state);
        EXPECT_EQ(Calls(), s.calls);
    }
}

TEST_F(PointOfInterestTest, KindWideOperationsTestTheKindFirstAndRemoveEveryNeighbour) {
    EXPECT_EQ(Add("poi.absent"), nullptr);
    EXPECT_TRUE(Points().Snapshot().empty()) << "an unknown instance adds nothing";
    // Three matching points stand side by side, so a removal that shifts the list and then steps
    // forward would skip the second and be caught. The plain point after them must survive.
    auto first = Add("poi.derived"), second = Add("poi.derived"), third = Add("poi.derived");
    auto other = Add("poi.plain");
    Points().EnableAll(Key("kinds.marker"));
    EXPECT_EQ(first->get_State(), PointOfInterest::Flags::Enabled) << "a record derived from the kind matches";
    EXPECT_EQ(other->get_State(), PointOfInterest::Flags::None);
    // A match needs both the owner and the instance key; the next two checks change one of them at
    // a time.
    EXPECT_TRUE(other->Matches(5, Key("poi.plain")));
    EXPECT_FALSE(other->Matches(6, Key("poi.plain")));
    EXPECT_FALSE(other->Matches(5, Key("poi.derived")));

    // Taken after the four points are added. Removing three must lower it by exactly 3: a smaller
    // drop is a leaked token, a larger one a token taken from the plain point.
    const size_t tokens = LiveTokens();
    Points().RemoveAll(Key("kinds.marker"));
    EXPECT_EQ(Points().Snapshot(), std::vector<std::shared_ptr<PointOfInterest>>{other});
    for (const auto& removed : {first, second, third}) EXPECT_TRUE(removed->get_IsDisposed());
    EXPECT_EQ(LiveTokens(), tokens - 3) << "each removed point gave its token back once";
}

// A disposed point stays in the manager's list until something removes it, so the kind-wide walks
// meet it. It answers no to each kind test, even for its own key, and must neither change state
// nor end the walk early.
TEST_F(PointOfInterestTest, APointTheHostDisposedMatchesNoKindAndEveryWalkGoesPastIt) {
    // The disposed point sits between two live ones, so the last shows whether a walk carried on
    // past it.
    auto first = Add("poi.derived"), gone = Add("poi.derived"), last = Add("poi.derived");
    gone->Dispose();  // the host's call: the point stays listed
    EXPECT_FALSE(gone->IsKindOf(Key("poi.derived")));
    EXPECT_FALSE(gone->IsKindOf(Key("kinds.marker")));
    EXPECT_FALSE(gone->Matches(5, Key("poi.derived")));
    const uint32_t kind = Key("kinds.marker");
    Points().EnableAll(kind);
    EXPECT_EQ(last->get_State(), PointOfInterest::Flags::Enabled) << "the walk went on past the disposed point";
    EXPECT_EQ(gone->get_State(), PointOfInterest::Flags::None);
    Points().ShowAll(kind, -1);
    Points().DisableAll(kind);
    EXPECT_EQ(last->get_State(), PointOfInterest::Flags::None);
    Points().RemoveAll(kind);
    EXPECT_TRUE(first->get_IsDisposed());
    EXPECT_TRUE(last->get_IsDisposed());
    EXPECT_EQ(Points().Snapshot(), std::vector<std::shared_ptr<PointOfInterest>>{gone}) << "of no kind, so not removed by kind";
}

TEST_F(PointOfInterestTest, APointThatDiesUndisposedGivesBackItsIconAndToken) {
    // Created directly and not through the manager, so the manager's list does not keep the point
    // alive. What holds it is the local pointer and the reference the engine keeps through the
    // token's listener.
    auto point = PointOfInterest::Create(engine->get_Manager(), 5, GameCore::InstanceCatalog::Get()->Find(Key("poi.icon")),
                                         std::make_shared<GameCore::Math::Vector3>(), 0.0f);
    // Counted after creation, so the point's own icon and token are included and each count must
    // fall by one.
    const size_t icons = World().session.icons.size(), tokens = LiveTokens();
    // The engine gives back its reference to the listener, as it may at any time.
    gchost::HostStreamingToken* token = World().moving.streaming.Monitor().tokens.back();
    // The engine's reference has to go first, or clearing the local pointer would not destroy the
    // point. The listener is set to null as well, so the token is not left pointing at a released
    // object.
    module->Release(token->listener);
    token->listener = nullptr;
    // Drops the last reference. Dispose was not called, so the icon and the token can only be
    // given back by the destruction itself.
    point = nullptr;
    EXPECT_EQ(World().session.icons.size(), icons - 1);
    EXPECT_EQ(LiveTokens(), tokens - 1);
}

// The catalogue makes one entry per definition and finds it by event id or by collection key. The
// entry owns at most one marker at a time: Activate makes it if there is none, and Deactivate
// disposes it and takes it off the manager's list.
TEST_F(PointOfInterestTest, AnEventDefinitionPlacesOneMarkerWhileActive) {
    Load(nlohmann::json::parse(R"({"records": [ { "key": "events.defined" } ], "instances": [ { "key": "events.defined",
        "type": "kObjType_Event", "behaviors": ["EventMarker"] } ], "eventDefinitions": [ { "key": "events.defined", "eventId": 1001,
        "position": [1, 2, 3], "rotation": 0.5 } ]})"));
    GameCore::EventRepository& catalogue = *engine->get_EventRepository();
    auto definition = GameCore::InternalEventDefinition::FromPointer(World().gameplay.definitions.at(0));
    catalogue.AddEvent(definition);
    // Entering the same definition again is refused with an error, and the lookups below still
    // find the single entry.
    EXPECT_THROW(catalogue.AddEvent(definition), gamecore::ArgumentError);
    auto entry = catalogue.FindByEventId(1001);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(catalogue.FindByCollectionKey(Key("events.defined")), entry);
    EXPECT_EQ(catalogue.FindByEventId(1002), nullptr);

    entry->Activate();
    entry->Activate();
    ASSERT_EQ(Points().Snapshot().size(), 1u) << "a second Activate makes no second marker";
    auto marker = entry->get_PointOfInterest();
    EXPECT_EQ(marker->get_State(), PointOfInterest::Flags::Enabled);
    // The marker's owner is the definition's own key, while its instance is the shared event
    // marker placed by the fixture.
    EXPECT_EQ(marker->get_OwnerKey(), Key("events.defined"));
    entry->Deactivate();
    EXPECT_TRUE(marker->get_IsDisposed());
    EXPECT_TRUE(Points().Snapshot().empty());
    entry->Activate();
    // The old marker is disposed for good, so activating again makes a new object; a pointer kept
    // from before the Deactivate does not follow the entry.
    EXPECT_NE(entry->get_PointOfInterest(), marker) << "a new marker after a Deactivate";
}

/// Three event definitions, "events.a" (1001), "events.b" (1002) and "events.c" (1003).
constexpr const char kThreeEvents[] = R"({"records": [ { "key": "events.a" }, { "key": "events.b" }, { "key": "events.c" } ],
    "instances": [ { "key": "events.a", "type": "kObjType_Event" }, { "key": "events.b", "type": "kObjType_Event" },
                   { "key": "events.c", "type": "kObjType_Event" } ],
    "eventDefinitions": [ { "key": "events.a", "eventId": 1001, "position": [1, 2, 3] },
                          { "key": "events.b", "eventId": 1002, "position": [4, 5, 6] },
                          { "key": "events.c", "eventId": 1003, "position": [7, 8, 9] } ]})";

// The host may call back into the module from inside an engine call, here removing the very point
// a walk is handling. The walk must still treat the other two markers, leave no null slot in the
// list, and give back each icon and token exactly once.
TEST_F(PointOfInterestTest, AMarkerTakenAwayInsideAWalksEngineCallLeavesTheWalkEveryOtherPoint) {
    using Flags = PointOfInterest::Flags;
    using namespace gamecore::engine;
    Load(nlohmann::json::parse(kThreeEvents));
    GameCore::EventRepository& catalogue = *engine->get_EventRepository();
    std::vector<std::shared_ptr<GameCore::EventDefinition>> events;
    // Definitions are read by position and events by id, so the two must run in step: index 0 is
    // 1001, index 2 is 1003.
    for (size_t i = 0; i < 3; ++i) {
        catalogue.AddEvent(GameCore::InternalEventDefinition::FromPointer(World().gameplay.definitions.at(i)));
        events.push_back(catalogue.FindByEventId(static_cast<uint32_t>(1001 + i)));
    }
    const uint32_t kind = GameCore::EventDefinition::kMarkerInstanceKey;
    // The baseline is taken before any marker exists, and each case must return to it.
    const size_t icons = World().session.icons.size(), tokens = LiveTokens();
    // The host deactivates the first marker's definition inside the engine call the walk
    // makes for that marker; the walk must still reach the two others.
    struct Case {
        const char* name;
        std::function<void()> before;
        std::function<bool(const std::function<void()>& act)> walk;  // whether the host acted
        std::function<void(const PointOfInterest& other)> expect;
    };
    // Builds a check for one expected state, so the table can name the state alone.
    auto state = [](Flags expected) { return [expected](const PointOfInterest& other) { EXPECT_EQ(other.get_State(), expected); }; };
    // This is the position of the second event. With a range of 1e6 around it, the walks take in
    // all three markers.
    const auto near = std::make_shared<GameCore::Math::Vector3>(4.0f, 5.0f, 6.0f);
    const Case cases[] = {
        {"EnableAll, inside the first icon's enable", [&] { Points().DisableAll(kind); },
         [&](const auto& act) {
             // The act is armed for the lifetime of this object. It ends with the lambda, before
             // the case deactivates its events, so those later calls cannot trigger it.
             ActInFunction<GameCore__Icon__Enable__90> host(act);
             Points().EnableAll(kind);
             return host.Acted();
         },
         state(Flags::Enabled)},
        {"DisableAll, inside the first icon's disable", [] {},
         [&](const auto& act) {
             ActInFunction<GameCore__Icon__Disable__91> host(act);
             Points().DisableAll(kind);
             return host.Acted();
         },
         state(Flags::None)},
        {"ShowAll, inside the first icon's enable", [&] { Points().HideAllNear(kind, near, 1e6f); },
         [&](const auto& act) {
             ActInFunction<GameCore__Icon__Enable__90> host(act);
             Points().ShowAll(kind, -1);
             return host.Acted();
         },
         state(Flags::Enabled)},
        {"HideAllNear, inside the first nearness test", [] {},
         [&](const auto& act) {
             // The walk is interrupted while still deciding whether the first marker is near,
             // before it has hidden anything. The others end as Disposable because they were
             // enabled and are now hidden too.
             ActInFunction<GameCore__StreamingToken__IsNear__347> host(act);
             Points().HideAllNear(kind, near, 1e6f);
             return host.Acted();
         },
         state(Flags::Disposable)},
        {"the clean-up, inside the first icon's destroy", [] {},
         [&](const auto& act) {
             ActInFunction<GameCore__IconManager__Destroy__94> host(act);
             // The clean-up disposes the points itself, so here the host's Deactivate meets a
             // marker whose disposal is already under way.
             engine->get_Manager()->Cleanup();
             return host.Acted();
         },
         [](const PointOfInterest& other) { EXPECT_TRUE(other.get_IsDisposed()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new marker is made for each event, because the previous case ended with them all
        // deactivated.
        for (const auto& event : events) event->Activate();
        c.before();
        // The pointers are taken before the walk because the first event lets its marker go during
        // it. Holding them also keeps the points readable after they leave the manager's list.
        const std::shared_ptr<PointOfInterest> first = events[0]->get_PointOfInterest();
        const std::vector<std::shared_ptr<PointOfInterest>> others{events[1]->get_PointOfInterest(), events[2]->get_PointOfInterest()};
        // If the host never acted, the remaining checks would pass without testing anything, so
        // the case stops here.
        ASSERT_TRUE(c.walk([&] { events[0]->Deactivate(); }));
        EXPECT_TRUE(first->get_IsDisposed());
        for (const auto& other : others) c.expect(*other);
        const auto& listed = Points().Snapshot();
        EXPECT_EQ(std::count(listed.begin(), listed.end(), nullptr), 0) << "no empty slot left once the walk is over";
        EXPECT_EQ(std::count(listed.begin(), listed.end(), first), 0);
        // The first event was deactivated during the walk, and the clean-up case has already
        // disposed the other markers. This second release must change nothing, which the two
        // counts below confirm.
        for (const auto& event : events) event->Deactivate();
        EXPECT_EQ(World().session.icons.size(), icons) << "every marker gave its icon back";
        EXPECT_EQ(LiveTokens(), tokens) << "and its streaming token";
    }
}

// The opposite of a removal: the list grows while it is being walked. The new point matches the
// kind, so only the moment it was added keeps the walk from enabling, removing or disposing it.
TEST_F(PointOfInterestTest, APointAddedInsideAWalksEngineCallIsLeftAsIfAddedAfterTheWalk) {
    using namespace gamecore::engine;
    const uint32_t kind = Key("kinds.marker");
    struct Case {
        const char* name;
        std::function<bool(const std::function<void()>& act)> walk;  // whether the host acted
    };
    const Case cases[] = {
        {"EnableAll", [&](const auto& act) {
             // Testing a point's kind reads its collection, so this call comes early in the walk,
             // before the first point has been changed.
             ActInFunction<GameCore__InternalCollection__GetCollection__116> host(act);
             Points().EnableAll(kind);
             return host.Acted();
         }},
        {"RemoveAll", [&](const auto& act) {
             ActInFunction<GameCore__InternalCollection__GetCollection__116> host(act);
             Points().RemoveAll(kind);
             return host.Acted();
         }},
        {"the clean-up", [&](const auto& act) {
             // These points have no map icon, so the icon manager's destroy would not be called
             // for them. Giving back the streaming token is the call to interrupt.
             ActInFunction<GameCore__StreamingMonitor__Destroy__339> host(act);
             engine->get_Manager()->Cleanup();
             return host.Acted();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto first = Add("poi.derived"), second = Add("poi.derived");
        std::shared_ptr<PointOfInterest> added;
        // The callback stores the new point for the checks below; it stays null if the host did
        // not act or the add failed.
        ASSERT_TRUE(c.walk([&] { added = Add("poi.derived"); }));
        ASSERT_NE(added, nullptr);
        const auto& listed = Points().Snapshot();
        EXPECT_EQ(std::count(listed.begin(), listed.end(), added), 1) << "still listed";
        EXPECT_FALSE(added->get_IsDisposed());
        EXPECT_EQ(added->get_State(), PointOfInterest::Flags::None) << "the walk did not reach it";
        // The added point survives each walk, and EnableAll leaves the first two as well, so the
        // list is emptied before the next case counts its own.
        Points().Cleanup();
    }
}

// A search by collection key reads keys from the engine, and the host may enter definitions during
// such a read. If the table grows then, the search must still find its entry, and no entry may be
// lost or listed twice.
TEST_F(PointOfInterestTest, ADefinitionEnteredInsideACollectionKeySearchNeitherHidesNorDoublesAnEntry) {
    // Eight definitions searched; inside the search's first key read the host enters 64
    // more, enough to make any table of them grow.
    nlohmann::json world{{"records", nlohmann::json::array()}, {"instances", nlohmann::json::array()},
                         {"eventDefinitions", nlohmann::json::array()}};
    // Each of the 8 searches enters 64 more, so 8 * (1 + 64) = 520 definitions are prepared, with
    // event ids 2000 to 2519.
    constexpr int kSearched = 8, kEnteredInside = 64;
    for (int i = 0; i < kSearched * (1 + kEnteredInside); ++i) {
        const std::string key = "events.e" + std::to_string(i);
        world["records"].push_back({{"key", key}});
        world["instances"].push_back({{"key", key}, {"type", "kObjType_Event"}});
        world["eventDefinitions"].push_back({{"key", key}, {"eventId", static_cast<uint32_t>(2000 + i)}, {"position", {0, 0, 0}}});
    }
    Load(world);
    GameCore::EventRepository& catalogue = *engine->get_EventRepository();
    auto definition = [](int i) { return GameCore::InternalEventDefinition::FromPointer(World().gameplay.definitions.at(static_cast<size_t>(i))); };
    // Only the first eight are entered beforehand; the others wait in the engine's list for the
    // searches.
    for (int i = 0; i < kSearched; ++i) catalogue.AddEvent(definition(i));
    // Runs on across the searches, from 8 up to 520, so no definition is entered twice, which
    // AddEvent would refuse.
    int next = kSearched;
    // Each of the eight original entries is searched for once, so the result does not hang on
    // where one entry happens to lie in the table.
    for (int searched = 0; searched < kSearched; ++searched) {
        SCOPED_TRACE(searched);
        std::shared_ptr<GameCore::EventDefinition> found;
        {
            // Armed only inside these braces, so the lookup by event id after them runs without
            // interruption.
            ActInFunction<gamecore::engine::GameCore__InternalCollection__GetCollection__116> host([&] {
                for (int i = 0; i < kEnteredInside; ++i) catalogue.AddEvent(definition(next++));
            });
            found = catalogue.FindByCollectionKey(Key(("events.e" + std::to_string(searched)).c_str()));
            ASSERT_TRUE(host.Acted());
        }
        // The entry is looked up a second way, by its id, and both must give the same object.
        EXPECT_EQ(found, catalogue.FindByEventId(static_cast<uint32_t>(2000 + searched)));
    }
    EXPECT_EQ(catalogue.get_Count(), static_cast<size_t>(kSearched * (1 + kEnteredInside)));
}

// The order matters because points still need the streaming monitor to give back their tokens, so
// it is disabled after the last of them, and the engine's own clean-up comes at the end.
TEST_F(PointOfInterestTest, TheManagerDisposesItsPointsInOrderThenStopsStreamingAndEmptiesTheOpponents) {
    auto first = Add("poi.icon"), second = Add("poi.plain");
    Journal().Clear();
    engine->get_Manager()->Cleanup();
    std::vector<std::string> calls;
    // Full names are taken without a filter, so one extra or repeated engine call fails the
    // comparison.
    for (const auto& entry : Journal().entries) calls.push_back(entry.name);
    // Each point gives back its icon and token and lets its behaviour container go.
    const std::string released = "GameCore__InternalBehaviorContainer___InternalBehaviorContainer__107";
    // The first point has an icon, so its release starts with the icon manager. The plain point
    // has none and starts with its streaming token.
    EXPECT_EQ(calls, (std::vector<std::string>{"GameCore__InternalManager__IconManager__185", "GameCore__IconManager__Destroy__94",
                                               "GameCore__StreamingMonitor__Destroy__339", released,
                                               "GameCore__StreamingMonitor__Destroy__339", released,
                                               "GameCore__StreamingMonitor__Disable__341", "GameCore__InternalManager__Cleanup__181"}));
    EXPECT_TRUE(first->get_IsDisposed() && second->get_IsDisposed());
    EXPECT_TRUE(Points().Snapshot().empty());
    EXPECT_TRUE(engine->get_OpponentManager()->Snapshot().empty());
    EXPECT_EQ(World().moving.streaming.Monitor().disables, 1);
    EXPECT_EQ(World().moving.streaming.Monitor().enables, 1) << "Ready enabled it";
}

}  // namespace
}  // namespace gamecore::testing
