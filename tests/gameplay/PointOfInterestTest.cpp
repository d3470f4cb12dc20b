// Points of interest, their manager, the event catalogue that places event markers as points,
// and the world manager's start and clean-up.

#include "engine/world/Streaming.h"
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

struct PointOfInterestTest : GameplayTest {
    void SetUp() override {
        GameplayTest::SetUp();
        Load(nlohmann::json::parse(kPlaces));
        Journal().enabled = true;
    }
    PoiManager& Points() { return *engine->get_PoiManager(); }
    std::shared_ptr<PointOfInterest> Add(const char* instance, uint32_t owner = 5) {
        return Points().Add(owner, Key(instance), std::make_shared<GameCore::Math::Vector3>(1.0f, 2.0f, 3.0f), 0.5f);
    }
    /// The engine calls of one kind since the journal was last cleared, by short name.
    static std::vector<std::string> Calls() {
        std::vector<std::string> calls;
        for (const auto& entry : Journal().entries)
            for (const char* name : {"Icon__Enable", "Icon__Disable", "RefreshToken", "Container__Activate", "Container__Deactivate",
                                     "IconManager__Destroy", "StreamingMonitor__Destroy"})
                if (entry.name.find(name) != std::string::npos) calls.emplace_back(name);
        return calls;
    }
    static size_t LiveTokens() { return World().moving.streaming.Monitor().tokens.size(); }
};

TEST_F(PointOfInterestTest, APointActsOnlyWhileEnabledAndNotHidden) {
    using Flags = PointOfInterest::Flags;
    auto point = Add("poi.icon");
    ASSERT_NE(point, nullptr);
    ASSERT_NE(point->get_Icon(), nullptr) << "the record asks for an icon";
    EXPECT_EQ(Add("poi.plain")->get_Icon(), nullptr);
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
        Journal().Clear();
        s.call();
        EXPECT_EQ(point->get_State(), s.state);
        EXPECT_EQ(Calls(), s.calls);
    }
}

TEST_F(PointOfInterestTest, KindWideOperationsTestTheKindFirstAndRemoveEveryNeighbour) {
    EXPECT_EQ(Add("poi.absent"), nullptr);
    EXPECT_TRUE(Points().get_PointsOfInterest().empty()) << "an unknown instance adds nothing";
    auto first = Add("poi.derived"), second = Add("poi.derived"), third = Add("poi.derived");
    auto other = Add("poi.plain");
    Points().EnableAll(Key("kinds.marker"));
    EXPECT_EQ(first->get_State(), PointOfInterest::Flags::Enabled) << "a record derived from the kind matches";
    EXPECT_EQ(other->get_State(), PointOfInterest::Flags::None);
    EXPECT_TRUE(other->Matches(5, Key("poi.plain")));
    EXPECT_FALSE(other->Matches(6, Key("poi.plain")));
    EXPECT_FALSE(other->Matches(5, Key("poi.derived")));

    const size_t tokens = LiveTokens();
    Points().RemoveAll(Key("kinds.marker"));
    EXPECT_EQ(Points().get_PointsOfInterest(), std::vector<std::shared_ptr<PointOfInterest>>{other});
    for (const auto& removed : {first, second, third}) EXPECT_TRUE(removed->get_IsDisposed());
    EXPECT_EQ(LiveTokens(), tokens - 3) << "each removed point gave its token back once";
}

TEST_F(PointOfInterestTest, APointTheHostDisposedMatchesNoKindAndEveryWalkGoesPastIt) {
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
    EXPECT_EQ(Points().get_PointsOfInterest(), std::vector<std::shared_ptr<PointOfInterest>>{gone}) << "of no kind, so not removed by kind";
}

TEST_F(PointOfInterestTest, APointThatDiesUndisposedGivesBackItsIconAndToken) {
    auto point = PointOfInterest::Create(engine->get_Manager(), 5, GameCore::InstanceCatalog::Get()->Find(Key("poi.icon")),
                                         std::make_shared<GameCore::Math::Vector3>(), 0.0f);
    const size_t icons = World().session.icons.size(), tokens = LiveTokens();
    // The engine gives back its reference to the listener, as it may at any time.
    gchost::HostStreamingToken* token = World().moving.streaming.Monitor().tokens.back();
    module->Release(token->listener);
    token->listener = nullptr;
    point = nullptr;
    EXPECT_EQ(World().session.icons.size(), icons - 1);
    EXPECT_EQ(LiveTokens(), tokens - 1);
}

TEST_F(PointOfInterestTest, AnEventDefinitionPlacesOneMarkerWhileActive) {
    Load(nlohmann::json::parse(R"({"records": [ { "key": "events.defined" } ], "instances": [ { "key": "events.defined",
        "type": "kObjType_Event", "behaviors": ["EventMarker"] } ], "eventDefinitions": [ { "key": "events.defined", "eventId": 1001,
        "position": [1, 2, 3], "rotation": 0.5 } ]})"));
    GameCore::EventRepository& catalogue = *engine->get_EventRepository();
    auto definition = GameCore::InternalEventDefinition::FromPointer(World().gameplay.definitions.at(0));
    catalogue.AddEvent(definition);
    EXPECT_THROW(catalogue.AddEvent(definition), gamecore::ArgumentError);
    auto entry = catalogue.FindByEventId(1001);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(catalogue.FindByCollectionKey(Key("events.defined")), entry);
    EXPECT_EQ(catalogue.FindByEventId(1002), nullptr);

    entry->Activate();
    entry->Activate();
    ASSERT_EQ(Points().get_PointsOfInterest().size(), 1u) << "a second Activate makes no second marker";
    auto marker = entry->get_PointOfInterest();
    EXPECT_EQ(marker->get_State(), PointOfInterest::Flags::Enabled);
    EXPECT_EQ(marker->get_OwnerKey(), Key("events.defined"));
    entry->Deactivate();
    EXPECT_TRUE(marker->get_IsDisposed());
    EXPECT_TRUE(Points().get_PointsOfInterest().empty());
    entry->Activate();
    EXPECT_NE(entry->get_PointOfInterest(), marker) << "a new marker after a Deactivate";
}

TEST_F(PointOfInterestTest, TheManagerDisposesItsPointsInOrderThenStopsStreamingAndEmptiesTheOpponents) {
    auto first = Add("poi.icon"), second = Add("poi.plain");
    Journal().Clear();
    engine->get_Manager()->Cleanup();
    std::vector<std::string> calls;
    for (const auto& entry : Journal().entries) calls.push_back(entry.name);
    // Each point gives back its icon and token and lets its behaviour container go.
    const std::string released = "GameCore__InternalBehaviorContainer___InternalBehaviorContainer__107";
    EXPECT_EQ(calls, (std::vector<std::string>{"GameCore__InternalManager__IconManager__185", "GameCore__IconManager__Destroy__94",
                                               "GameCore__StreamingMonitor__Destroy__339", released,
                                               "GameCore__StreamingMonitor__Destroy__339", released,
                                               "GameCore__StreamingMonitor__Disable__341", "GameCore__InternalManager__Cleanup__181"}));
    EXPECT_TRUE(first->get_IsDisposed() && second->get_IsDisposed());
    EXPECT_TRUE(Points().get_PointsOfInterest().empty());
    EXPECT_TRUE(engine->get_OpponentManager()->get_Opponents().empty());
    EXPECT_EQ(World().moving.streaming.Monitor().disables, 1);
    EXPECT_EQ(World().moving.streaming.Monitor().enables, 1) << "Ready enabled it";
}

}  // namespace
}  // namespace gamecore::testing
