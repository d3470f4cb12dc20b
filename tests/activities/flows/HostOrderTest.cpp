// Pairs of host calls whose first is held back when made inside an engine call. Each pair
// is made once between frames and once inside the first engine call of a frame the host
// runs through the surface; both runs must leave the same state, or the second call must be
// refused with a traced error and the run leave what the first call alone leaves between
// frames. The second call may name its object by an id (a trigger's volume, a driver's
// persona, the points of a kind) rather than by a handle. Every call the host makes goes
// through the module's surface.

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "activities/flows/EventFlowsFixture.h"
#include "gameplay/CollisionTrigger.h"
#include "gameplay/ObjectiveMonitor.h"
#include "gameplay/PointOfInterest.h"
#include "gameplay/Trackers.h"
#include "gameplay/Trigger.h"
#include "types/Vector3.h"
#include "support/HostActs.h"
#include "support/MessageListener.h"
#include "workflow/WorkflowRunner.h"
#include "world/SessionStep.h"

namespace gamecore::testing {
namespace {

struct HostOrderTest;

/// One pair: what the run sets up, the pair, what it leaves to compare, and the second
/// call's name when it cannot keep both its answer and the host's order.
struct OrderCase {
    const char* name;
    std::function<void(HostOrderTest&)> setUp;
    std::function<void(HostOrderTest&, bool secondToo)> pair;  // only the first call when !secondToo
    std::function<std::string(HostOrderTest&)> left;
    const char* refused = nullptr;  // "<Type>.<signature>" of a refused second call
};

struct HostOrderTest : EventFlowsTest {
    void* engineHandle = nullptr;
    void* runner = nullptr;
    void* entity = nullptr;
    void* answer = nullptr;  // what the pair's second call answered
    void* trigger = nullptr;  // a trigger the host made
    void* point = nullptr;    // a point of interest
    std::shared_ptr<MessageLog> entered;  // the trigger entries delivered

    void TearDown() override {
        World().gameplay.leaveRegistry = nullptr;
        Journal().enabled = false;
        Journal().onCall = nullptr;
        EventFlowsTest::TearDown();
    }
    // ---- the host's calls, through the surface ----
    template <typename R = void, typename... A>
    R Call(const char* type, const char* signature, A... args) {
        return module->Entry<R (*)(A...)>(type, signature)(args...);
    }
    void* Handle(const ObjectPtr& object) { return State().handles.Add(object); }
    void Frame() override {
        gchost::StepSession(*module, 0.1);
        gchost::AdvanceClock(0.1f);
        Call("GameCore.Engine", "Update(Single)", engineHandle, 0.1f);
    }
    /// A frame with `act` made inside its Nth engine call (the first by default).
    void FrameActingInside(const std::function<void()>& act, size_t call = 1) {
        gchost::StepSession(*module, 0.1);
        gchost::AdvanceClock(0.1f);
        bool acted = false;
        {
            ActInCall inside(call, [&] {
                acted = true;
                act();
            });
            Call("GameCore.Engine", "Update(Single)", engineHandle, 0.1f);
        }
        ASSERT_TRUE(acted) << "the frame made an engine call";
    }
    /// The game flow readied and led into free roam, with the race's drivers joined.
    void InFreeRoam() {
        engineHandle = Handle(engine);
        LoadRace(0.3f);
        JoinDrivers();
        ToFreeRoamInTheGameFlow();
    }
    /// Plays the case: set up, a frame, the pair made as `inside` says, three frames.
    void Play(const OrderCase& order, bool inside, bool secondToo = true) {
        order.setUp(*this);
        Frame();
        answer = nullptr;
        if (inside) {
            FrameActingInside([&] { order.pair(*this, secondToo); });
        } else {
            Frame();
            order.pair(*this, secondToo);
        }
        for (int i = 0; i < 3; ++i) Frame();
    }

    /// In free roam: a point of interest of the kind 0xc577d2f1, owned by 5.
    void WithAPoint() {
        InFreeRoam();
        Load(nlohmann::json::parse(R"({"records": [ { "key": "0xc577d2f1", "attributes": [ { "key": "0x5f25a445", "type": "word", "value": "0x1" } ] } ],
            "instances": [ { "key": "0xc577d2f1" } ]})"));
        point = Handle(engine->get_PoiManager()->Add(5, 0xc577d2f1, std::make_shared<GameCore::Math::Vector3>(1.0f, 2.0f, 3.0f), 0.0f));
    }
    /// In free roam: a trigger the host makes and enables through the surface, and a
    /// listener of the trigger entries delivered on the gameplay port.
    void WithAHostTrigger() {
        InFreeRoam();
        void* position = Handle(std::make_shared<GameCore::Math::Vector3>(0.0f, 0.0f, 0.0f));
        void* size = Handle(std::make_shared<GameCore::Math::Vector3>(10.0f, 10.0f, 10.0f));
        trigger = Call<void*>("GameCore.Trigger", ".ctor(UInt32,TriggerType,UMath.Vector3,UMath.Vector3,Single)", Key("cp.host"),
                              static_cast<int32_t>(TriggerType::Cylinder), position, size, 0.0f);
        ASSERT_NE(trigger, nullptr);
        Call("GameCore.Trigger", "Enable()", trigger);
        entered = std::make_shared<MessageLog>();
        auto listener = std::make_shared<Listener>(entered, "entered");
        GameCore::Messenger::Subscribe<GameCore::Messages::OnTriggerEnter>(listener->Handler<GameCore::Messages::OnTriggerEnter>(),
                                                                           GameCore::Ports::get_Gameplay());
    }
    /// The id of the host trigger's volume.
    uint32_t Volume() { return State().handles.GetAs<GameCore::Trigger>(trigger)->get_Volume()->get_Id(); }
    /// A stimulus of the host trigger's volume: the player's car enters it.
    void PlayerEnters(uint32_t volume) {
        Call("GameCore.Collision.Trigger", "DispatchStimulus(UInt32,Int64,TriggerStimulus)", volume, int64_t{5},
             static_cast<int32_t>(TriggerStimulus::kEntry));
    }
    void* Registry() { return Handle(engine->get_OpponentManager()); }

    // ---- what a run leaves ----
    /// The workflow instances running, and whether the engine's game flow is among them.
    std::string Flows() {
        const auto& running = GameCore::Workflow::WorkflowInstance::Running();
        const bool gameFlow = std::find(running.begin(), running.end(), engine->get_GameFlow()) != running.end();
        return std::to_string(running.size()) + " running, the game flow " + (gameFlow ? "among them" : "not among them");
    }
};

std::vector<OrderCase> Cases() {
    using T = HostOrderTest;
    auto engineCall = [](T& t, const char* signature) { t.Call("GameCore.Engine", signature, t.engineHandle); };
    auto freeRoam = [](T& t) { t.InFreeRoam(); };
    auto points = [](T& t) {
        std::string out;
        for (const auto& point : t.engine->get_PoiManager()->Snapshot()) out += std::to_string(point->get_OwnerKey()) + " ";
        return out;
    };
    auto registry = [](T& t) {
        std::string out;
        for (const auto& opponent : t.engine->get_OpponentManager()->Snapshot()) out += std::to_string(opponent->get_PersonaId()) + " ";
        return out;
    };
    auto entered = [=](T& t) { return std::to_string(t.entered->lines.size()) + " trigger entries delivered; registry " + registry(t); };
    auto found = [=](T& t) {
        auto driver = State().handles.GetAs<GameCore::Opponent>(t.answer);
        return "found " + (driver ? std::to_string(driver->get_PersonaId()) : std::string("nobody")) + "; registry " + registry(t);
    };
    auto removeById = [](T& t, const std::shared_ptr<GameCore::Opponent>& driver) {
        t.Call("GameCore.OpponentManager", "RemoveById(UInt32)", t.Registry(), driver->get_Id());
    };
    return {
        {"Engine.Cleanup then Ready", freeRoam,
         [=](T& t, bool secondToo) {
             engineCall(t, "Cleanup()");
             if (secondToo) engineCall(t, "Ready()");
         },
         [](T& t) { return t.Flows(); }},
        {"Engine.Shutdown then Ready", freeRoam,
         [=](T& t, bool secondToo) {
             engineCall(t, "Shutdown()");
             if (secondToo) engineCall(t, "Ready()");
         },
         [](T& t) { return t.Flows(); }},
        {"WorkflowRunner.Stop then Start",
         [](T& t) {
             t.InFreeRoam();
             TestFlow::body = MakeProbe("Runs", true);  // runs until stopped
             t.runner = t.Call<void*>("GameCore.Workflow.WorkflowRunner", "Create(String,GameCore.InternalCollection)", "Tests.TestFlow",
                                      static_cast<void*>(nullptr));
             ASSERT_NE(t.runner, nullptr);
             t.Call("GameCore.Workflow.WorkflowRunner", "Start()", t.runner);
         },
         [](T& t, bool secondToo) {
             t.Call("GameCore.Workflow.WorkflowRunner", "Stop()", t.runner);
             if (secondToo) t.Call("GameCore.Workflow.WorkflowRunner", "Start()", t.runner);
         },
         [](T& t) {
             auto runner = State().handles.GetAs<GameCore::Workflow::WorkflowRunner>(t.runner);
             return std::string(runner->get_Instance()->get_IsRunning() ? "running" : "stopped") + "; " + t.Flows();
         }},
        {"PoiManager.RemoveAll(kind) then Add of that kind",
         [](T& t) { t.WithAPoint(); },
         [](T& t, bool secondToo) {
             void* manager = t.Handle(t.engine->get_PoiManager());
             t.Call("GameCore.PoiManager", "RemoveAll(UInt32)", manager, uint32_t{0xc577d2f1});
             if (!secondToo) return;
             void* position = t.Handle(std::make_shared<GameCore::Math::Vector3>(4.0f, 5.0f, 6.0f));
             t.answer = t.Call<void*>("GameCore.PoiManager", "Add(UInt32,UInt32,GameCore.Math.Vector3,Single)", manager, uint32_t{6},
                                      uint32_t{0xc577d2f1}, position, 0.0f);
         },
         points, "GameCore.PoiManager.Add(UInt32,UInt32,GameCore.Math.Vector3,Single)"},
        {"PointOfInterest.Dispose then PoiManager.EnableAll of its kind",
         [](T& t) { t.WithAPoint(); },
         [](T& t, bool secondToo) {
             t.Call("GameCore.PointOfInterest", "Dispose()", t.point);
             if (secondToo) t.Call("GameCore.PoiManager", "EnableAll(UInt32)", t.Handle(t.engine->get_PoiManager()), uint32_t{0xc577d2f1});
         },
         [](T& t) {
             auto point = State().handles.GetAs<GameCore::PointOfInterest>(t.point);
             return std::string(point->get_IsDisposed() ? "disposed" : "live") + ", state " + std::to_string(static_cast<int>(point->get_State()));
         }},
        {"TrackerManager.RemoveEntity then AddEntity of the same entity",
         [](T& t) {
             t.InFreeRoam();
             void* manager = t.Call<void*>("GameCore.TrackerManager", "get_Instance()");
             t.entity = t.Call<void*>("GameCore.TrackerManager", "CreateEntity(GameCore.Opponent)", manager, t.Handle(t.player));
             ASSERT_NE(t.entity, nullptr);
             t.Call("GameCore.TrackerManager", "AddEntity(GameCore.TrackerEntity)", manager, t.entity);
         },
         [](T& t, bool secondToo) {
             void* manager = t.Call<void*>("GameCore.TrackerManager", "get_Instance()");
             t.Call("GameCore.TrackerManager", "RemoveEntity(GameCore.TrackerEntity)", manager, t.entity);
             if (secondToo) t.Call("GameCore.TrackerManager", "AddEntity(GameCore.TrackerEntity)", manager, t.entity);
         },
         [](T& t) {
             const auto& entities = GameCore::TrackerManager::get_Instance()->get_Entities();
             auto tracked = State().handles.GetAs<GameCore::TrackerEntity>(t.entity);
             return std::to_string(entities.size()) + " entities, the entity " +
                    (std::find(entities.begin(), entities.end(), tracked) != entities.end() ? "tracked" : "not tracked");
         }},
        {"Engine.Cleanup then AddLocalHumanOpponent", freeRoam,
         [=](T& t, bool secondToo) {
             void* manager = t.Handle(t.engine->get_OpponentManager());
             void* wrapped = t.Call<void*>("GameCore.InternalLocalHumanOpponent", "FromPointer(Int64)",
                                           static_cast<int64_t>(reinterpret_cast<intptr_t>(&t.Peer(t.player))));
             engineCall(t, "Cleanup()");
             if (secondToo)
                 t.answer = t.Call<void*>("GameCore.OpponentManager", "AddLocalHumanOpponent(GameCore.InternalLocalHumanOpponent)", manager, wrapped);
         },
         registry, "GameCore.OpponentManager.AddLocalHumanOpponent(GameCore.InternalLocalHumanOpponent)"},
        {"Engine.Cleanup then AddRemoteHumanOpponent", freeRoam,
         [=](T& t, bool secondToo) {
             void* manager = t.Handle(t.engine->get_OpponentManager());
             void* wrapped = t.Call<void*>("GameCore.InternalRemoteHumanOpponent", "FromPointer(Int64)",
                                           static_cast<int64_t>(reinterpret_cast<intptr_t>(&t.Peer(t.rival))));
             engineCall(t, "Cleanup()");
             if (secondToo)
                 t.answer = t.Call<void*>("GameCore.OpponentManager", "AddRemoteHumanOpponent(GameCore.InternalRemoteHumanOpponent)", manager, wrapped);
         },
         registry, "GameCore.OpponentManager.AddRemoteHumanOpponent(GameCore.InternalRemoteHumanOpponent)"},
        // Entries that name their object by an id: a volume, a persona.
        {"Trigger.Dispose then a stimulus of its volume", [](T& t) { t.WithAHostTrigger(); },
         [](T& t, bool secondToo) {
             const uint32_t volume = t.Volume();
             t.Call("GameCore.Trigger", "Dispose()", t.trigger);
             if (secondToo) t.PlayerEnters(volume);
         },
         entered},
        {"OpponentManager.RemoveById of the player then a stimulus with its persona", [](T& t) { t.WithAHostTrigger(); },
         [=](T& t, bool secondToo) {
             removeById(t, t.player);
             if (secondToo) t.PlayerEnters(t.Volume());
         },
         entered},
        {"OpponentManager.RemoveById then FindByPersonaId of that driver", freeRoam,
         [=](T& t, bool secondToo) {
             removeById(t, t.player);
             if (secondToo) t.answer = t.Call<void*>("GameCore.OpponentManager", "FindByPersonaId(Int64)", t.Registry(), int64_t{5});
         },
         found},
        {"OpponentManager.RemoveById then FindByPersonaId of another driver", freeRoam,
         [=](T& t, bool secondToo) {
             removeById(t, t.rival);
             if (secondToo) t.answer = t.Call<void*>("GameCore.OpponentManager", "FindByPersonaId(Int64)", t.Registry(), int64_t{5});
         },
         found},
        {"OpponentManager.RemoveById then AddRemoteHumanOpponent of the same driver", freeRoam,
         [=](T& t, bool secondToo) {
             void* wrapped = t.Call<void*>("GameCore.InternalRemoteHumanOpponent", "FromPointer(Int64)",
                                           static_cast<int64_t>(reinterpret_cast<intptr_t>(&t.Peer(t.rival))));
             removeById(t, t.rival);
             if (secondToo)
                 t.answer = t.Call<void*>("GameCore.OpponentManager", "AddRemoteHumanOpponent(GameCore.InternalRemoteHumanOpponent)", t.Registry(),
                                          wrapped);
         },
         registry},
    };
}

TEST_F(HostOrderTest, APairMadeInsideAnEngineCallLeavesWhatItLeavesBetweenFramesOrItsAnswerIsRefused) {
    for (const OrderCase& order : Cases()) {
        SCOPED_TRACE(order.name);
        TearDown();
        SetUp();
        Play(order, false, order.refused == nullptr);
        const std::string between = order.left(*this);
        const std::vector<std::string> failuresBetween = LinesWith({" failed"});

        TearDown();
        SetUp();
        Play(order, true);
        EXPECT_EQ(order.left(*this), between);
        if (order.refused != nullptr) {
            EXPECT_EQ(answer, nullptr);
            const std::vector<std::string> refusals = LinesWith({std::string(order.refused) + " failed: System.InvalidOperationException"});
            EXPECT_EQ(refusals.size(), 1u) << "the refusal is traced";
        } else {
            EXPECT_EQ(LinesWith({" failed"}), failuresBetween);
        }
    }
}

// A walk of the registry that resolves what a call made inside an engine call names by an id
// asks each driver its id or persona: engine calls, inside which the host may add a driver.
// The walk must neither read the list it grew nor lose a driver.
TEST_F(HostOrderTest, ADriverJoinedInsideTheWalkThatResolvesAnIdIsNeitherLostNorReadFreed) {
    const struct {
        const char* name;
        bool byPersona;  // the stimulus's walk by persona, after a held removal; else the removal's walk by id
    } cases[] = {
        {"RemoveById, whose walk asks each driver its id", false},
        {"a stimulus after a held RemoveById, whose walk asks each driver its persona", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        WithAHostTrigger();
        Frame();
        const uint32_t rivalId = rival->get_Id();
        void* joined = nullptr;
        auto join = [&] {
            void* wrapped = Call<void*>("GameCore.InternalRemoteHumanOpponent", "FromPointer(Int64)",
                                        static_cast<int64_t>(reinterpret_cast<intptr_t>(&Peer(rival))));
            joined = Call<void*>("GameCore.OpponentManager", "AddRemoteHumanOpponent(GameCore.InternalRemoteHumanOpponent)", Registry(), wrapped);
        };
        FrameActingInside([&] {
            if (c.byPersona) {
                Call("GameCore.OpponentManager", "RemoveById(UInt32)", Registry(), rivalId);
                ActInFunction<engine::GameCore__InternalOpponent__GetPersonaId__200> host(join);
                PlayerEnters(Volume());
                EXPECT_TRUE(host.Acted());
            } else {
                ActInFunction<engine::GameCore__InternalOpponent__Id__198> host(join);
                Call("GameCore.OpponentManager", "RemoveById(UInt32)", Registry(), rivalId);
                EXPECT_TRUE(host.Acted());
            }
        });
        EXPECT_NE(joined, nullptr) << "the join acts at once";
        for (int i = 0; i < 2; ++i) Frame();
        std::string registry;
        for (const auto& opponent : engine->get_OpponentManager()->Snapshot()) registry += std::to_string(opponent->get_PersonaId()) + " ";
        EXPECT_EQ(registry, "5 6 ") << "the removal took the first driver with the id, the one joined meanwhile stays";
        EXPECT_EQ(entered->lines.size(), c.byPersona ? 1u : 0u) << "the stimulus reached the player";
    }
}

// A host that disposes the running event inside an engine call, then looks up a driver that
// the event's tear-down (carried out later) has the engine remove, and shows a tracker for
// it: the sequence leaves what it leaves between frames, where the look-up finds nobody.
TEST_F(HostOrderTest, ALookUpAfterAHeldEventDisposeLeavesNoTrackerForADriverItsTearDownRemoves) {
    std::string left[2];
    for (const bool inside : {false, true}) {
        SCOPED_TRACE(inside ? "inside an engine call" : "between frames");
        TearDown();
        SetUp();
        World().gameplay.leaveRegistry = [this](const gchost::HostOpponent& driver) { gchost::LeaveRegistry(*module, driver); };
        InFreeRoam();
        Peer(rival).status |= 0x20;  // disposable: the event's tear-down has the engine remove the rival
        EnterTheRaceFromFreeRoam();
        ASSERT_FALSE(World().gameplay.events.empty());
        void* found = nullptr;
        auto sequence = [&] {
            Call("GameCore.Event", "Dispose()", World().gameplay.events.back()->event);
            void* registry = Call<void*>("GameCore.Engine", "get_OpponentManager()", engineHandle);
            found = Call<void*>("GameCore.OpponentManager", "FindByPersonaId(Int64)", registry, int64_t{6});
            void* manager = Call<void*>("GameCore.TrackerManager", "get_Instance()");
            void* entity = Call<void*>("GameCore.TrackerManager", "CreateEntity(GameCore.Opponent)", manager, found);
            Call("GameCore.TrackerManager", "AddEntity(GameCore.TrackerEntity)", manager, entity);
        };
        if (inside) {
            FrameActingInside(sequence);
        } else {
            Frame();
            sequence();
        }
        for (int i = 0; i < 3; ++i) Frame();
        std::string registry;
        for (const auto& opponent : engine->get_OpponentManager()->Snapshot()) registry += std::to_string(opponent->get_PersonaId()) + " ";
        Call("GameCore.Engine", "Cleanup()", engineHandle);
        Frame();
        EXPECT_EQ(found, nullptr) << "the driver the held tear-down removes is not handed out";
        left[inside] = "registry " + registry + "; after the clean-up " +
                       std::to_string(GameCore::TrackerManager::get_Instance()->get_Entities().size()) + " trackers";
        World().gameplay.leaveRegistry = nullptr;
    }
    EXPECT_EQ(left[false], "registry 5 ; after the clean-up 0 trackers");
    EXPECT_EQ(left[true], left[false]);
}

// The engine-side events the journal saw, in the order each was first called: the module's
// event each was readied for (its handle), then "disposed" once disposed, and "called after
// its dispose" for any call after that.
std::vector<std::string> EngineEventsOfTheJournal() {
    static const std::string kPrefix = "GameCore__InternalEvent__";
    std::vector<std::pair<std::string, std::string>> events;  // engine-side event, what it saw
    for (const gchost::JournalEntry& entry : gchost::TheJournal().entries) {
        if (entry.name.compare(0, kPrefix.size(), kPrefix) != 0) continue;
        const std::string self = entry.arguments.substr(0, entry.arguments.find(','));
        auto it = std::find_if(events.begin(), events.end(), [&](const auto& seen) { return seen.first == self; });
        if (it == events.end()) it = events.insert(events.end(), {self, ""});
        std::string& seen = it->second;
        if (seen.ends_with("disposed")) seen += ", called after its dispose";
        if (entry.name.starts_with(kPrefix + "Ready__"))
            seen += (seen.empty() ? "" : ", ") + std::string("readied for ") + entry.arguments.substr(entry.arguments.find(',') + 2);
        if (entry.name.starts_with(kPrefix + "Dispose__")) seen += ", disposed";
    }
    std::vector<std::string> out;
    for (const auto& [self, seen] : events) out.push_back(seen);
    return out;
}

// A race whose flow completes in a frame the host runs inside an engine call is disposed by
// the game flow when that call returns; a next race the host enters in a later frame inside
// the same call waits for that disposal, and is then made over the engine's next event and
// runs to its end: each engine-side event is readied for one race and disposed once, with
// no call after, and the engine's objective monitor serves the race that runs.
TEST_F(HostOrderTest, TheNextRaceEnteredInsideAnEngineCallWaitsForTheHeldDisposalOfTheOneBefore) {
    InFreeRoam();
    Journal().enabled = true;
    EnterTheRaceFromFreeRoam();
    ASSERT_EQ(World().gameplay.events.size(), 1u);
    void* const first = World().gameplay.events.back()->event;
    ASSERT_NE(first, nullptr) << "the first race runs";
    FrameActingInside([&] {
        FinishThePlayerAndLeaveThePostRaceScreen();
        for (int i = 0; i < 3; ++i) Frame();
        EXPECT_FALSE(World().gameplay.events.back()->disposed) << "its disposal waits for the outermost return";
        GameCore::Messenger::Post(
            std::make_shared<GameCore::Messages::OnEnterEvent>(int64_t{78}, Key("events.race"), GameCore::ConnectionSupport::kConnectionOnline),
            GameCore::Ports::get_Gameplay());
        for (int i = 0; i < 2; ++i) Frame();
    });
    Journal().enabled = true;
    const size_t moves = GraphTrace("OpponentNormal: Player").size();
    Frame();
    for (int i = 0; i < 20 && GraphTrace("OpponentNormal: Player").size() < moves + 2; ++i) Frame();  // through its countdown
    const gchost::HostInternalEvent* next = World().gameplay.events.back();
    ASSERT_NE(next->event, nullptr) << "the next race runs";
    EXPECT_NE(next->event, first);
    auto race = State().handles.GetAs<GameCore::Event>(next->event);
    ASSERT_NE(race, nullptr);
    EXPECT_EQ(race->get_EventSessionId(), 78);
    EXPECT_EQ(World().gameplay.objectiveMonitor->monitor, State().handles.Lend(race->get_ObjectiveMonitor()));
    const std::string firstReadied = "readied for " + gchost::Describe(first) + ", disposed";
    const std::string nextReadied = "readied for " + gchost::Describe(next->event);
    EXPECT_EQ(EngineEventsOfTheJournal(), (std::vector<std::string>{firstReadied, nextReadied}));

    FinishThePlayerAndLeaveThePostRaceScreen();
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_EQ(EngineEventsOfTheJournal(), (std::vector<std::string>{firstReadied, nextReadied + ", disposed"}));
    EXPECT_EQ(LinesWith({"CS: Running Event Id"}).size(), 2u);
    EXPECT_EQ(LinesWith({"could not be created"}), std::vector<std::string>{});
}

// A disposal the host asks for from inside an engine call waits for its outermost call to
// return, and is under way as the game flow's own held dispose is: a creation made meanwhile
// is refused naming the event "to be disposed once the call under way returns"; once that
// call has returned the event is disposed, and a creation gets the engine's next event. The
// game flow's race disposed through the handle its engine-side event was given, and an event
// of the host's own disposed or let go of (its last reference given back), inside engine
// call 1, 3 or 6 of a frame.
TEST_F(HostOrderTest, ACreationMadeWhileTheHostsDisposalWaitsIsRefusedNamingIt) {
    const struct {
        const char* name;
        bool hostsOwn;  // else the game flow's race
        bool release;   // the host's last reference given back, else its Dispose()
    } holders[] = {
        {"the game flow's race, its Dispose()", false, false},
        {"the host's own event, its Dispose()", true, false},
        {"the host's own event, its last reference", true, true},
    };
    auto create = [this](int64_t session) {
        return Call<void*>("GameCore.Event", "Create(Int64,UInt32,GameCore.ConnectionSupport)", session, Key("events.race"), int32_t{2});
    };
    for (const auto& holder : holders) {
        for (const size_t call : {1u, 3u, 6u}) {
            SCOPED_TRACE(std::string(holder.name) + ", inside engine call " + std::to_string(call));
            TearDown();
            SetUp();
            InFreeRoam();
            int64_t session = 77;
            void* event = nullptr;
            if (holder.hostsOwn) {
                session = 90;
                event = create(session);
                ASSERT_NE(event, nullptr);
                Call("GameCore.Event", "Run()", event);
                Frame();
                for (int i = 0; i < 20 && GraphTrace("OpponentNormal: Player").size() < 2; ++i) Frame();  // into its countdown
            } else {
                EnterTheRaceFromFreeRoam();
                event = World().gameplay.events.back()->event;
            }
            void* refused = nullptr;
            std::string answer;
            FrameActingInside(
                [&] {
                    if (holder.release) module->Release(event);
                    else Call("GameCore.Event", "Dispose()", event);
                    refused = create(91);
                    answer = Console().lines.back();
                },
                call);
            EXPECT_EQ(refused, nullptr);
            EXPECT_EQ(answer, gamecore::Format("GameCore.Event.Create(Int64,UInt32,GameCore.ConnectionSupport) failed: "
                                               "System.InvalidOperationException: Event 0x{0:x8}: event 0x{0:x8} of session {1} still holds "
                                               "the engine's event and objective monitor: it is to be disposed once the call under way "
                                               "returns; an event is created once the one before it has been disposed",
                                               Key("events.race"), session));
            ASSERT_EQ(World().gameplay.events.size(), 1u);
            EXPECT_TRUE(World().gameplay.events.back()->disposed) << "disposed once the outermost call returned";
            void* next = create(92);
            EXPECT_NE(next, nullptr) << "made then, over the engine's next event";
            Call("GameCore.Event", "Dispose()", next);
            module->Release(next);
        }
    }
}

// A host that makes a second opponent registry over the engine's manager and then disposes
// the older one (the engine object's), between frames or inside an engine call: the engine's
// manager keeps serving the live registry, so a player who joins later reaches it.
TEST_F(HostOrderTest, AnOlderRegistryDisposedBesideALiveOneLeavesTheEnginesManagerServingTheLiveOne) {
    for (const bool inside : {false, true}) {
        SCOPED_TRACE(inside ? "inside an engine call" : "between frames");
        TearDown();
        SetUp();
        InFreeRoam();
        void* live = nullptr;
        void* older = Registry();
        auto sequence = [&] {
            void* engineManager = Call<void*>("GameCore.InternalOpponentManager", "FromPointer(Int64)",
                                              static_cast<int64_t>(reinterpret_cast<intptr_t>(World().gameplay.opponentManager)));
            live = Call<void*>("GameCore.OpponentManager", ".ctor(GameCore.InternalOpponentManager)", engineManager);
            Call("GameCore.OpponentManager", "Dispose()", older);
        };
        if (inside) FrameActingInside(sequence);
        else sequence();
        ASSERT_NE(live, nullptr);
        World().gameplay.AddOpponent(gchost::OpponentKind::RemoteHuman, 9, "Late");
        for (int i = 0; i < 2; ++i) Frame();
        ASSERT_NE(World().gameplay.opponentManager->registry, nullptr) << "the engine's manager serves a registry";
        auto registry = State().handles.GetAs<GameCore::OpponentManager>(live);
        ASSERT_NE(registry->FindByPersonaId(9), nullptr) << "the late player reached the live registry";
        std::string joined;
        for (const auto& opponent : registry->Snapshot()) joined += std::to_string(opponent->get_PersonaId()) + " ";
        EXPECT_EQ(joined, "5 6 9 ") << "the players rejoin the registry handed to the engine, the late one with them";
    }
}

// Every hand-over the engine's opponent manager sees, through any row (a registry made over
// it, the manager's Reset with a registry or without, a registry disposed or let go of), is
// the one the game reads: Engine.get_OpponentManager() answers the registry the manager
// serves, or none when it serves none.
TEST_F(HostOrderTest, TheGameReadsTheRegistryEveryHandOverGaveTheEnginesManager) {
    enum class Served { Older, Newer, None };
    enum class Step { HandBackOlder, ResetToNone, DisposeNewer, DisposeOlder, LetGoNewer };
    const struct {
        const char* name;
        std::vector<Step> then;  // after a newer registry is made over the manager
        Served served;
    } cases[] = {
        {"a newer made", {}, Served::Newer},
        {"the older handed back through the Reset row", {Step::HandBackOlder}, Served::Older},
        {"the Reset() row", {Step::ResetToNone}, Served::None},
        {"the newer disposed", {Step::DisposeNewer}, Served::None},
        {"the newer let go of", {Step::LetGoNewer}, Served::None},
        {"the older disposed", {Step::DisposeOlder}, Served::Newer},
        {"the older handed back, then the newer disposed", {Step::HandBackOlder, Step::DisposeNewer}, Served::Older},
        {"the older handed back, then the newer let go of", {Step::HandBackOlder, Step::LetGoNewer}, Served::Older},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        InFreeRoam();
        const std::shared_ptr<GameCore::OpponentManager> older = engine->get_OpponentManager();
        void* engineManager = Call<void*>("GameCore.InternalOpponentManager", "FromPointer(Int64)",
                                          static_cast<int64_t>(reinterpret_cast<intptr_t>(World().gameplay.opponentManager)));
        void* newer = Call<void*>("GameCore.OpponentManager", ".ctor(GameCore.InternalOpponentManager)", engineManager);
        ASSERT_NE(newer, nullptr);
        const GameCore::OpponentManager* newerObject = State().handles.GetAs<GameCore::OpponentManager>(newer).get();
        for (const Step step : c.then) {
            switch (step) {
                case Step::HandBackOlder: Call("GameCore.InternalOpponentManager", "Reset(GameCore.OpponentManager)", engineManager, Handle(older)); break;
                case Step::ResetToNone: Call("GameCore.InternalOpponentManager", "Reset()", engineManager); break;
                case Step::DisposeNewer: Call("GameCore.OpponentManager", "Dispose()", newer); break;
                case Step::DisposeOlder: Call("GameCore.OpponentManager", "Dispose()", Handle(older)); break;
                case Step::LetGoNewer: module->Release(newer); break;
            }
        }
        Frame();
        const GameCore::OpponentManager* expected = c.served == Served::Older ? older.get() : c.served == Served::Newer ? newerObject : nullptr;
        void* read = Call<void*>("GameCore.Engine", "get_OpponentManager()", engineHandle);
        EXPECT_EQ(State().handles.GetAs<GameCore::OpponentManager>(read).get(), expected) << "the registry the game reads";
        void* served = World().gameplay.opponentManager->registry;
        EXPECT_EQ(served != nullptr ? State().handles.GetAs<GameCore::OpponentManager>(served).get() : nullptr, expected)
            << "the registry the engine's manager serves";
    }
}

// Two races; while race 1 runs the host makes a second opponent registry over the engine's
// manager: the engine serves the newer, the players join it again, a late driver joins it, and
// race 1's end has the engine take the rival (flagged for removal) out of it. The game reads
// the registry the engine serves: race 2 takes the player and the late driver, never the
// rival, whether the older registry is kept or disposed; and no step of either race gives a
// car back a control override that it did not take. Once the host has let go of the newer
// (between frames or inside an engine call), the engine's manager serves none: the game reads
// no registry, not the older one that missed the rival's removal, and race 2 takes no driver,
// failing on the registry it lacks.
TEST_F(HostOrderTest, TheNextRaceTakesTheDriversOfTheRegistryTheEngineServes) {
    enum class Then { KeepOlder, DisposeOlder, LetGoNewer, LetGoNewerInside };
    const struct {
        const char* name;
        Then then;
        std::vector<std::string> added;  // race 2's drivers
    } cases[] = {
        {"the older registry kept", Then::KeepOlder, {"CS: Adding opponent Player to event", "CS: Adding opponent Blade to event"}},
        {"the older registry disposed", Then::DisposeOlder, {"CS: Adding opponent Player to event", "CS: Adding opponent Blade to event"}},
        {"the newer let go between frames", Then::LetGoNewer, {}},
        {"the newer let go inside an engine call", Then::LetGoNewerInside, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        World().gameplay.leaveRegistry = [this](const gchost::HostOpponent& driver) { gchost::LeaveRegistry(*module, driver); };
        InFreeRoam();
        Peer(rival).status |= 0x20;  // disposable: race 1's tear-down has the engine remove the rival
        Journal().enabled = true;
        EnterTheRaceFromFreeRoam();
        void* older = Registry();
        void* engineManager = Call<void*>("GameCore.InternalOpponentManager", "FromPointer(Int64)",
                                          static_cast<int64_t>(reinterpret_cast<intptr_t>(World().gameplay.opponentManager)));
        void* newer = Call<void*>("GameCore.OpponentManager", ".ctor(GameCore.InternalOpponentManager)", engineManager);
        ASSERT_NE(newer, nullptr);
        if (c.then == Then::DisposeOlder) Call("GameCore.OpponentManager", "Dispose()", older);
        World().gameplay.AddOpponent(gchost::OpponentKind::RemoteHuman, 9, "Blade").status |= 0x8;  // queued
        FinishThePlayerAndLeaveThePostRaceScreen();
        for (int i = 0; i < 3; ++i) Frame();
        const bool letGo = c.then == Then::LetGoNewer || c.then == Then::LetGoNewerInside;
        if (c.then == Then::LetGoNewerInside) FrameActingInside([&] { module->Release(newer); });
        else if (letGo) module->Release(newer);
        for (int i = 0; i < 3; ++i) Frame();
        EXPECT_EQ(Call<void*>("GameCore.Engine", "get_OpponentManager()", engineHandle) == nullptr, letGo) << "the engine serves a registry";
        Console().lines.clear();
        EnterTheRaceFromFreeRoam();
        EXPECT_EQ(LinesWith({"CS: Adding opponent"}), c.added);
        if (letGo) {
            EXPECT_FALSE(LinesWith({"the opponent registry"}).empty());
            continue;
        }
        FinishThePlayerAndLeaveThePostRaceScreen();
        for (int i = 0; i < 3; ++i) Frame();
        EXPECT_TRUE(World().gameplay.events.back()->disposed) << "race 2 ran to its end";
        std::map<std::string, bool> overridden;  // by car
        std::vector<std::string> releasedNotTaken;
        for (const gchost::JournalEntry& entry : Journal().entries) {
            const std::string car = entry.arguments.substr(0, entry.arguments.find(','));
            if (entry.name.find("Vehicle__ForceStop") != std::string::npos || entry.name.find("Vehicle__ForceCoast") != std::string::npos) {
                overridden[car] = true;
            } else if (entry.name.find("Vehicle__ReleaseControlOverride") != std::string::npos) {
                if (!overridden[car]) releasedNotTaken.push_back(car);
                overridden[car] = false;
            }
        }
        EXPECT_EQ(releasedNotTaken, std::vector<std::string>{}) << "cars whose control override was released, not taken";
    }
}

// An at-once call made after a held Event.Dispose() takes effect before it: the event's
// tear-down, carried out at the outermost return, sets the same engine state after it,
// where between frames the later call wins.
TEST_F(HostOrderTest, AnAtOnceFacadeCallAfterAHeldEventDisposeIsOvertakenByItsTearDown) {
    const struct {
        const char* name;
        int framesIntoTheEvent;  // after the enter-event message
        const char* type;
        const char* signature;
        std::function<bool(HostOrderTest&)> on;
    } cases[] = {
        {"the minimap's track layout", 12, "GameCore.Hud", "EnableMinimapTrackLayout(Boolean)",
         [](HostOrderTest& t) { return t.World().session.minimapTrackLayout; }},
        {"the loading screen, while the event loads", 1, "GameCore.LoadingMonitor", "EnableLoadingScreen(Boolean)",
         [](HostOrderTest& t) { return t.World().session.loading.screenShown; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool on[2] = {};
        for (const bool inside : {false, true}) {
            TearDown();
            SetUp();
            InFreeRoam();
            GameCore::Messenger::Post(
                std::make_shared<GameCore::Messages::OnEnterEvent>(int64_t{77}, Key("events.race"), GameCore::ConnectionSupport::kConnectionOnline),
                GameCore::Ports::get_Gameplay());
            for (int i = 0; i < c.framesIntoTheEvent; ++i) Frame();
            ASSERT_FALSE(World().gameplay.events.empty());
            auto sequence = [&] {
                Call("GameCore.Event", "Dispose()", World().gameplay.events.back()->event);
                Call(c.type, c.signature, uint8_t{1});
            };
            if (inside) FrameActingInside(sequence);
            else sequence();
            for (int i = 0; i < 3; ++i) Frame();
            on[inside] = c.on(*this);
        }
        EXPECT_TRUE(on[false]) << "between frames the later call wins";
        EXPECT_FALSE(on[true]) << "inside an engine call the held tear-down comes after it";
    }
}

}  // namespace
}  // namespace gamecore::testing
