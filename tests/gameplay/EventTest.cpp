// The event in progress: built from its record, run, completed and disposed; the checks
// Create makes before the engine hears of it; the adjustments of its record's settings; and
// host calls on an event that lacks what they need.

#include <climits>

#include "bus/Messenger.h"
#include "core/HostEntries.h"
#include "gameplay/EntrantInfo.h"
#include "gameplay/ObjectiveMonitor.h"
#include "gameplay/GameplayFixture.h"
#include "engine/world/Vehicle.h"
#include "net/Callbacks.h"
#include "support/HostActs.h"
#include "world/PacketStore.h"

namespace gamecore::testing {
namespace {

using GameCore::Event;
using GameCore::EventCompletedArgs;

/// Counts Completed and disposes the event, as the run-event step does.
struct CompletionWatcher : gamecore::Object {
    // Goes up once for each Completed. Since the handler disposes the event, it also shows whether
    // that disposal raises Completed again.
    int completions = 0;
    void OnCompleted(const std::shared_ptr<Event>& sender, const std::shared_ptr<EventCompletedArgs>& args) {
        ++completions;
        EXPECT_EQ(args->get_Event(), sender);
        // Disposes the event from within its own notification, so the event has to bear being
        // taken apart while it is still raising Completed.
        sender->Dispose();
    }
};

struct EventTest : GameplayTest {
    std::shared_ptr<CompletionWatcher> watcher = std::make_shared<CompletionWatcher>();
    void SetUp() override {
        GameplayTest::SetUp();
        // The default record gets two extra attributes: the first is read back as the lap count 3,
        // the second as the strike limit 4. The settings test starts from these numbers.
        Load(EventRecord("Tests.TestFlow", "GameCore.Scoring.NullScoringMethod",
                         R"(, { "key": "0x0ebdc165", "type": "int32", "value": 3 }, { "key": "0x28cbf1c0", "type": "int32", "value": 4 })"));
        // A second record under its own key, with a different scoring class and without the extra
        // attributes, for tests that pass "events.named".
        Load(EventRecord("Tests.TestFlow", "Tests.NamedScoring", "", "events.named"));
    }
};

TEST_F(EventTest, AnEventFromItsRecordRunsItsFlowRaisesCompletedOnceAndIsDisposed) {
    std::shared_ptr<Event> event = CreateEvent();
    EXPECT_EQ(event->get_EventId(), 1001u);
    // Lending the same event again gives the handle the engine received, which makes identity
    // comparable across the boundary.
    EXPECT_EQ(EngineEvent().readiedWith, gamecore::State().handles.Lend(event)) << "the engine-side event holds the event itself";
    EXPECT_NE(gamecore::As<GameCore::Scoring::NullScoringMethod>(event->get_ScoringMethod()), nullptr);
    EXPECT_EQ(event->get_RoutingMethod(), nullptr) << "an unknown routing class leaves none";
    EXPECT_EQ(event->get_SpectateMethod(), nullptr) << "the record names none";

    // Subscribed before Run, so a flow that ends at once cannot complete unheard.
    event->add_Completed<&CompletionWatcher::OnCompleted>(watcher);
    event->Run();
    for (int i = 0; i < 4; ++i) Frame();
    EXPECT_EQ(watcher->completions, 1);
    // Nobody disposes the event here directly; the watcher's handler does it when Completed
    // arrives.
    EXPECT_TRUE(event->get_IsDisposed());
    EXPECT_TRUE(EngineEvent().disposed);
    // After disposal the getters answer null, so code that keeps a disposed event has to check
    // what it gets from them.
    EXPECT_EQ(event->get_ScoringMethod(), nullptr);
    EXPECT_EQ(event->get_ObjectiveMonitor(), nullptr);
    EXPECT_EQ(World().gameplay.objectiveMonitor->cleanups, 1);
    EXPECT_TRUE(WorkflowInstance::Running().empty());
}

TEST_F(EventTest, TheEngineSideEventSeesReadyBeforeTheListenerAndItsRemovalBeforeDispose) {
    // Switched on before the creation, since Ready and the registration happen inside it.
    Journal().enabled = true;
    std::shared_ptr<Event> event = CreateEvent(77, "events.named");
    event->Dispose();
    std::vector<std::string> calls;
    for (const auto& entry : Journal().Matching("GameCore__InternalEvent__")) calls.push_back(entry.name);
    // Registration encloses the listener's life: the event is readied first, and the listener is
    // taken off before the engine-side event goes. A listener left registered would point at a
    // disposed event.
    EXPECT_EQ(calls, (std::vector<std::string>{"GameCore__InternalEvent__Ready__137",
                                               "GameCore__InternalEvent__RegisterArbitrationListener__138",
                                               "GameCore__InternalEvent__UnRegisterArbitrationListener__139",
                                               "GameCore__InternalEvent__Dispose__140"}));
    EXPECT_EQ(EngineEvent().registrations, std::vector<std::string>{"RouteEventResult"});
    EXPECT_EQ(EngineEvent().unregistrations, std::vector<std::string>{"RouteEventResult"});
}

TEST_F(EventTest, CreateRefusesAnIncompleteRecordBeforeTheEngineHearsOfTheEvent) {
    // Each row lacks one thing or names an unusable one. An activity class that is no flow is
    // refused like an unknown class, and an absent record reads as one without a flow class.
    const struct {
        const char* key;
        nlohmann::json records;
        const char* error;
    } cases[] = {
        {"events.unregistered_flow", EventRecord("Tests.NoSuchFlow", "Tests.NamedScoring", "", "events.unregistered_flow"),
         "no flow class is registered"},
        {"events.not_a_flow", EventRecord("GameCore.Activities.ResetToPoint", "Tests.NamedScoring", "", "events.not_a_flow"),
         "no flow class is registered"},
        {"events.unregistered_scoring", EventRecord("Tests.TestFlow", "Tests.NoSuchScoring", "", "events.unregistered_scoring"),
         "no scoring method is registered"},
        {"events.no_flow", nlohmann::json::parse(R"({"records": [{ "key": "events.no_flow", "attributes": [
             { "key": "0x42791b7f", "type": "stringkey", "value": "Tests.NamedScoring" },
             { "key": "0x7668d5a9", "type": "key", "value": "layouts.test" } ] }]})"),
         "the record names no flow class"},
        {"events.no_layout", nlohmann::json::parse(R"({"records": [{ "key": "events.no_layout", "attributes": [
             { "key": "0x8b0aa26b", "type": "stringkey", "value": "Tests.TestFlow" },
             { "key": "0x42791b7f", "type": "stringkey", "value": "Tests.NamedScoring" } ] }]})"),
         "the record names no layout record"},
        {"events.absent", nlohmann::json::parse(R"({"records": []})"), "the record names no flow class"},
    };
    Journal().enabled = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        Load(c.records);
        // Cleared for each row, so that the counts below belong to this creation alone.
        Journal().Clear();
        try {
            CreateEvent(77, c.key);
            // Reached when the creation succeeds; without it a missing refusal would pass
            // unnoticed.
            ADD_FAILURE() << "expected the invalid-operation error";
        } catch (const gamecore::InvalidOperationError& error) {
            EXPECT_NE(std::string(error.what()).find(c.error), std::string::npos) << error.what();
        }
        // The three counts stay at zero, so the record is checked before the engine-side event is
        // readied, before the listener is registered and before the objective monitor is readied.
        EXPECT_EQ(Journal().Count("GameCore__InternalEvent__Ready"), 0u);
        EXPECT_EQ(Journal().Count("RegisterArbitrationListener"), 0u);
        EXPECT_EQ(Journal().Count("GameCore__InternalObjectiveMonitor__Ready"), 0u);
        // The refusal comes after the engine has handed its event over, so the failed creation has
        // to dispose it. The loop also covers events from earlier rows that the host still lists.
        for (const gchost::HostInternalEvent* engineEvent : World().gameplay.events)
            EXPECT_TRUE(engineEvent->disposed) << "the engine-side event it was handed is given back";
    }
}

// The engine hands out one current event, until it is disposed. One event holds it and the
// engine's objective monitor, from its creation until its disposal has given both back:
// another created meanwhile (beside it, from inside its creation, from inside the last call
// of its disposal) is refused with the invalid-operation error naming the holder, and the
// engine hears nothing of it; once the holder is disposed, or its creation failed, the next
// event gets the engine's next event.
TEST_F(EventTest, AnEngineSideEventHasOneHolderFromItsCreationUntilItsDisposal) {
    // A body that waits keeps the event running until the test disposes it.
    TestFlow::body = MakeProbe("Waiting", true);
    auto createOverTheCurrentEvent = [&](int64_t session) {
        return Event::Create(engine->get_Manager(), session, Key("events.named"), GameCore::ConnectionSupport::kConnectionOffline);
    };
    // Returns the error's text, or "created" if nothing was thrown, so a creation that wrongly
    // succeeds shows up as a text that does not match.
    auto refusal = [&](int64_t session) -> std::string {
        try {
            createOverTheCurrentEvent(session);
        } catch (const gamecore::InvalidOperationError& error) {
            return error.what();
        }
        return "created";
    };
    // One key fills both places, because the refused event and the holder come from the same
    // record. The session number tells them apart: 77 is the holder, while the refused attempts
    // use 78.
    const std::string named = gamecore::Format("Event 0x{0:x8}: event 0x{0:x8} of session 77 still holds the engine's event and objective monitor: it ",
                                               Key("events.named"));
    const std::string after = "; an event is created once the one before it has been disposed";
    Journal().enabled = true;

    std::string inside;
    std::shared_ptr<Event> first;
    {
        // The action runs when the engine function named here is called, so the second creation is
        // attempted in the middle of the first. The enclosing block ends the hook before the event
        // is used further.
        ActInFunction<engine::GameCore__InternalObjectiveMonitor__Ready__190> creating([&] { inside = refusal(78); });
        first = createOverTheCurrentEvent(77);
    }
    EXPECT_EQ(inside, named + "has not been disposed" + after) << "inside its creation";
    first->Run();
    Frame();
    EXPECT_EQ(refusal(78), named + "has not been disposed" + after) << "beside the running event";
    // Two attempts have been refused by now, and both counts are still the holder's own single
    // call.
    for (const char* call : {"GameCore__InternalEvent__Ready", "GameCore__InternalObjectiveMonitor__Ready"})
        EXPECT_EQ(Journal().Count(call), 1u) << call << ": a refused event makes no call";
    {
        // The same hook on the monitor's cleanup. The engine-side event has already been disposed
        // at that point, yet the holder still counts as one until this call has returned.
        ActInFunction<engine::GameCore__InternalObjectiveMonitor__Cleanup__191> disposing([&] { inside = refusal(78); });
        first->Dispose();
    }
    EXPECT_EQ(inside, named + "is being disposed" + after) << "inside the last call of its disposal";
    ASSERT_EQ(World().gameplay.events.size(), 1u);
    EXPECT_EQ(Journal().Count("GameCore__InternalEvent__Dispose"), 1u);
    // The attempt made inside the disposal caused no second cleanup.
    EXPECT_EQ(World().gameplay.objectiveMonitor->cleanups, 1);

    // A creation that fails after the engine handed its event over holds nothing.
    Load(EventRecord("Tests.NoSuchFlow", "Tests.NamedScoring", "", "events.unregistered_flow"));
    EXPECT_THROW(Event::Create(engine->get_Manager(), 79, Key("events.unregistered_flow"), GameCore::ConnectionSupport::kConnectionOffline),
                 gamecore::InvalidOperationError);
    // Succeeds just if the failed creation of session 79 gave up its hold; otherwise this call
    // would be refused like the attempts above.
    std::shared_ptr<Event> next = createOverTheCurrentEvent(80);
    ASSERT_NE(next, nullptr);
    ASSERT_EQ(World().gameplay.events.size(), 1u) << "the engine forgot the disposed event";
    // The engine-side event knows the new event by its handle, so it was readied for session 80
    // and is not left over from an earlier one.
    EXPECT_EQ(World().gameplay.events.back()->readiedWith, gamecore::State().handles.Lend(next));
    EXPECT_FALSE(World().gameplay.events.back()->disposed);
    EXPECT_EQ(World().gameplay.objectiveMonitor->monitor, gamecore::State().handles.Lend(next->get_ObjectiveMonitor()));
    next->Dispose();
}

// A creation refused because another event holds the engine's event asks the engine for
// nothing: no engine call between its call and its return, so the engine is left as it was
// and hands out no event that nobody readies or disposes. Wherever the holder stands: being
// created, running, its disposal waiting for the host's call under way to return, or under
// way with its engine-side event disposed already.
TEST_F(EventTest, ARefusedCreateAsksTheEngineForNothing) {
    using Holder = std::shared_ptr<Event>;
    auto create = [&](int64_t session) {
        return Event::Create(engine->get_Manager(), session, Key("events.named"), GameCore::ConnectionSupport::kConnectionOffline);
    };
    // Run alone does not execute the flow; the frame after it does, so the holder is in mid-flow
    // when the attempt is made.
    auto running = [&] {
        Holder holder = create(77);
        holder->Run();
        Frame();
        return holder;
    };
    const struct {
        const char* name;
        // Makes the holder, calls the attempt at the moment the row describes and returns the
        // holder, so that the loop can dispose it and look at what is left.
        std::function<Holder(const std::function<void()>& attempt)> play;  // makes the attempt where the case says
        const char* state;
    } cases[] = {
        {"inside the holder's creation, as the engine hands its event over",
         [&](const auto& attempt) {
             // Hooks the call that hands the engine's event over. The holder has not readied it
             // yet, but its claim has to stand already.
             ActInFunction<engine::GameCore__InternalManager__GetInternalEvent__182> inside(attempt);
             return create(77);
         },
         "has not been disposed"},
        {"beside the running holder",
         [&](const auto& attempt) {
             Holder holder = running();
             attempt();
             return holder;
         },
         "has not been disposed"},
        {"while the holder's disposal asked inside an engine call waits",
         [&](const auto& attempt) {
             Holder holder = running();
             // With two entries open, the call is nested and Dispose is put off. Both scopes end
             // when this function returns, after the attempt, and the disposal can then take
             // place.
             HostEntryScope outer;  // the host's call under way, inside which it calls again
             HostEntryScope inner;
             holder->Dispose();
             attempt();
             return holder;
         },
         "is to be disposed once the call under way returns"},
        {"inside the holder's disposal, its engine-side event disposed",
         [&](const auto& attempt) {
             Holder holder = running();
             // Hooks the last engine call of the disposal, so the attempt falls between the end of
             // the engine-side event and the release of the hold.
             ActInFunction<engine::GameCore__InternalObjectiveMonitor__Cleanup__191> inside(attempt);
             holder->Dispose();
             return holder;
         },
         "is being disposed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture is rebuilt for each row, so that neither a holder nor the engine's events
        // carry over. The flow body and the journal have to be set again afterwards.
        TearDown();
        SetUp();
        TestFlow::body = MakeProbe("Waiting", true);
        Journal().enabled = true;
        // Stays "created" if the attempt goes through or is never made, and then fails the
        // comparison with the message.
        std::string refusal = "created";
        size_t calls = 0;
        auto attempt = [&] {
            // Counted inside the attempt, because the holder's own creation or disposal is
            // journalled around it. Only the difference belongs to the refused creation.
            const size_t before = Journal().entries.size();
            try {
                create(78);
            } catch (const gamecore::InvalidOperationError& error) {
                refusal = error.what();
            }
            calls = Journal().entries.size() - before;
        };
        Holder holder;
        // An error from the holder is noted as a failure of its row, and the checks below and the
        // remaining rows still run.
        try {
            holder = c.play(attempt);
        } catch (const std::exception& error) {
            ADD_FAILURE() << "the holder: " << error.what();
        }
        EXPECT_EQ(refusal, gamecore::Format("Event 0x{0:x8}: event 0x{0:x8} of session 77 still holds the engine's event and objective monitor: "
                                            "it {1}; an event is created once the one before it has been disposed",
                                            Key("events.named"), c.state));
        EXPECT_EQ(calls, 0u) << "engine calls made by the refused creation";
        // In the two disposal rows the holder is already disposed here, and the second call does
        // nothing.
        if (holder) holder->Dispose();
        // An event handed out for the refused attempt would show up here as one that was not
        // readied or not disposed.
        for (const gchost::HostInternalEvent* engineEvent : World().gameplay.events) {
            EXPECT_NE(engineEvent->readiedWith, nullptr) << "an engine-side event handed out is readied";
            EXPECT_TRUE(engineEvent->disposed) << "and disposed";
        }
    }
}

TEST_F(EventTest, DisposeStopsARunningFlowFirstAndASecondDisposeDoesNothing) {
    TestFlow::body = MakeProbe("Waiting", true);
    std::shared_ptr<Event> event = CreateEvent(77, "events.named");
    // The watcher disposes the event in its handler as well, so here a disposal is asked for from
    // inside the disposal.
    event->add_Completed<&CompletionWatcher::OnCompleted>(watcher);
    event->Run();
    Frame();
    ASSERT_EQ(WorkflowInstance::Running().size(), 1u) << "the event's flow waits";
    event->Dispose();
    // The counts below stay at one completion and one unregistration, so neither the repeated call
    // nor the one in the handler did the work again.
    event->Dispose();
    EXPECT_TRUE(WorkflowInstance::Running().empty()) << "the flow's instance stopped";
    // Further frames give a late completion the chance to appear, should the stopped flow still
    // have one pending.
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_EQ(watcher->completions, 1) << "a disposed event ends as a completed one: Completed once, whoever runs it goes on";
    EXPECT_EQ(EngineEvent().unregistrations.size(), 1u);
    EXPECT_TRUE(EngineEvent().disposed);
    // Running a disposed event is no error for the caller: it leaves one trace line and starts
    // nothing.
    event->Run();
    EXPECT_EQ(Console().lines.back(), "GameCore.Event.Run: the event has no flow to run (completed or disposed)");
}

TEST_F(EventTest, AnEventDroppedWithoutDisposeIsDisposedUnlessTheModuleIsGoingAway) {
    TestFlow::body = MakeProbe("Waiting", true);
    std::shared_ptr<Event> event = CreateEvent(77, "events.named");
    event->Run();
    Frame();
    ASSERT_EQ(WorkflowInstance::Running().size(), 1u) << "the event's flow waits";
    // Letting go of this reference destroys the event although its flow is still waiting, so the
    // running instance does not keep it alive. The destruction then does the work of Dispose.
    event = nullptr;
    EXPECT_TRUE(WorkflowInstance::Running().empty()) << "its flow stopped";
    EXPECT_EQ(EngineEvent().unregistrations, std::vector<std::string>{"RouteEventResult"});
    EXPECT_TRUE(EngineEvent().disposed);
    EXPECT_EQ(World().gameplay.objectiveMonitor->cleanups, 1);

    // Still held when the module goes: its host may be gone by then and hears nothing.
    std::shared_ptr<Event> late = CreateEvent(78, "events.named");
    ASSERT_EQ(World().gameplay.events.size(), 1u) << "the engine forgets the disposed first event";
    // The fixture's engine goes first, then the module state, and the event last, so its
    // destruction finds the module gone.
    engine = nullptr;
    gamecore::DestroyModuleState();
    late = nullptr;
    // The engine-side event is left as it was, still registered and not disposed: without its
    // module the event makes no calls to the host.
    EXPECT_TRUE(World().gameplay.events.back()->unregistrations.empty());
    EXPECT_FALSE(World().gameplay.events.back()->disposed);
}

TEST_F(EventTest, AdjustedSettingsAddToTheRecordAndWrapInThirtyTwoBits) {
    std::shared_ptr<Event> event = CreateEvent();
    EXPECT_EQ(event->get_MaxEntrants(), 8);
    EXPECT_EQ(event->get_MinTier(), 0u);
    EXPECT_EQ(event->get_MaxTier(), 0u);
    const struct {
        // The steps add up: 3 + 0 = 3, then + 2 = 5, then - 1 = 4. Adding INT32_MAX to 4 gives
        // 2147483651, which wraps to -2147483645, that is INT32_MIN + 3.
        int32_t laps;
        int32_t lapCount;
    } laps[] = {{0, 3}, {2, 5}, {-1, 4}, {INT32_MAX, INT32_MIN + 3}};
    for (const auto& step : laps) {
        event->AddLaps(step.laps);
        EXPECT_EQ(event->get_LapCount(), step.lapCount) << "after adding " << step.laps;
    }
    EXPECT_EQ(event->get_StrikeLimit(), 4);
    event->ResetStrikeLimit();
    // The second reset must not take the limit off again: subtracting the record's 4 twice would
    // end at -4 and not at 0.
    event->ResetStrikeLimit();
    EXPECT_EQ(event->get_StrikeLimit(), 0);

    // For this limit the adjustment is the negated value, which wraps back to -2147483648. Adding
    // the two gives -4294967296, and that is 0 in 32 bits.
    Load(EventRecord("Tests.TestFlow", "GameCore.Scoring.NullScoringMethod",
                     R"(, { "key": "0x28cbf1c0", "type": "int32", "value": -2147483648 })", "events.extreme"));
    std::shared_ptr<Event> extreme = CreateEvent(78, "events.extreme");
    extreme->ResetStrikeLimit();
    EXPECT_EQ(extreme->get_StrikeLimit(), 0) << "the smallest limit is its own negation";
}

TEST_F(EventTest, TheDistanceFromTheStartIsTheSquareOfTheHorizontalDistance) {
    // The start location lies at render (10, 1, 20), that is at simulation (-10, 20, 1).
    Load(nlohmann::json::parse(R"({"vehicles": [ { "name": "car_a", "position": [-7.0, 50.0, 5.0] } ]})"));
    std::shared_ptr<Event> event = CreateEvent();
    auto car = GameCore::Vehicle::FromPointer(World().moving.vehicles.cars.at(0));
    // From (-10, 20, 1) to (-7, 50, 5) the squares are 9 + 16 = 25. The 30 units of height are
    // left out and no root is taken, so callers have to compare with squared distances.
    EXPECT_FLOAT_EQ(event->GetDistanceFromStart(car), 25.0f) << "3 along x, 4 along z, the height ignored";
}

TEST_F(EventTest, TheDistanceFromTheStartReleasesTheRecordAndBothPositionsItMadeInReverseOrder) {
    // Every scoring update measures it: the start record is loaded anew, both positions are
    // copies, and each copy and the record are released before the answer is returned.
    Load(nlohmann::json::parse(R"({"vehicles": [ { "name": "car_a", "position": [-7.0, 50.0, 5.0] } ]})"));
    std::shared_ptr<Event> event = CreateEvent();
    auto car = GameCore::Vehicle::FromPointer(World().moving.vehicles.cars.at(0));
    // The creation before this makes engine calls of its own, so the journal starts empty and
    // records the one measurement.
    Journal().Clear();
    Journal().enabled = true;
    EXPECT_FLOAT_EQ(event->GetDistanceFromStart(car), 25.0f);
    Journal().enabled = false;
    std::vector<std::string> calls;
    // The reads of single coordinates are left out, so the list shows just the loading, the
    // conversion and the releases in order. They are counted separately below.
    for (const auto& entry : Journal().entries)
        if (entry.name.find("__x__") == std::string::npos && entry.name.find("__z__") == std::string::npos) calls.push_back(entry.name);
    EXPECT_EQ(calls, (std::vector<std::string>{
                         "GameCore__InternalCollection__GetAttributePointer__130", "GCollectionKey__GetCollectionKey__840",
                         "GameCore__InstanceCatalog__Get__96", "GameCore__InstanceCatalog__Find__98",
                         "GameCore__InternalCollection__InternalCollection__112", "GameCore__InternalCollection__Load__132",
                         "GameCore__InternalCollection__GetAttributePointer__130", "GameCore__Math__CoordSys__RenderToSim__526",
                         "GameCore__Vehicle__GetPosition__397",
                         // the car's position, then the start's (its base class's release hears null), then the record
                         "UMath__Vector3__887", "GameCore__Math__Vector3__528", "UMath__Vector3__887", "GameCore__InternalCollection__111"}));
    // Two reads of x and two of z, one for each position.
    EXPECT_EQ(Journal().Count("__x__"), 2u);
    EXPECT_EQ(Journal().Count("__z__"), 2u);
    const auto releases = Journal().Matching("UMath__Vector3__887");
    // Both entries are indexed next, so a different number has to end the test here.
    ASSERT_EQ(releases.size(), 2u);
    EXPECT_NE(releases[0].arguments, "null") << "the car's position is released with its pointer";
    EXPECT_EQ(releases[1].arguments, "null") << "the start position was released by its own class";
}

/// A call through the host's surface, as the engine makes it.
template <typename R, typename... A>
R HostCall(gchost::Module& module, const char* signature, void* event, A... args) {
    // The entry's function type is deduced from the arguments, so their types have to be those of
    // the signature: a persona is passed as int64_t, since a plain 42 would make it an int.
    return module.Entry<R (*)(void*, A...)>("GameCore.Event", signature)(event, args...);
}

TEST_F(EventTest, HostCallsThatFindNothingToActOnAnswerNothingWithOneTraceLine) {
    std::shared_ptr<Event> event = CreateEvent();
    void* handle = gamecore::State().handles.Lend(event);
    // The rows depend on their order: the first needs a live event, the second disposes it and the
    // third relies on that.
    const struct {
        const char* name;
        std::function<void()> call;
        const char* trace;
    } cases[] = {
        {"a finish reason for an unknown persona",
         [&] { HostCall<void>(*module, "SetFinishReason(Int64,GameCore.FinishReason)", handle, int64_t{42}, 0x6); },
         "GameCore.Event.SetFinishReason: persona 42 is no prepared entrant of the event"},
        {"a power-up restriction after disposal",
         [&] {
             // Inside the measured call, so the disposal has to stay silent too: with a line of
             // its own, the count of one would not hold.
             event->Dispose();
             EXPECT_EQ(HostCall<uint8_t>(*module, "IsPowerupRestricted(PowerUps.Restriction)", handle, 1), 0);
         },
         "GameCore.Event.IsPowerupRestricted: the event has been disposed"},
        {"a final-results packet after disposal", [&] { event->CreateArbitratedPacket(); },
         "GameCore.Event.CreateArbitratedPacket: the event has been disposed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t before = Console().lines.size();
        c.call();
        // Exactly one line, checked before the last line is read, so an older message cannot be
        // taken for the answer.
        ASSERT_EQ(Console().lines.size(), before + 1);
        EXPECT_EQ(Console().lines.back(), c.trace);
    }
}

TEST_F(EventTest, ATimingOutNoticeForTheEventStartsTheTimeOutThatSendTimingOutReports) {
    std::shared_ptr<Event> event = CreateEvent();
    void* callbackPointer = gchost::MakeCallback();
    auto callback = Interop::ICallback::FromPointer(callbackPointer);
    // Builds a notice for a chosen session and time allowance, so the foreign session and the
    // event's own differ in nothing else.
    auto notice = [](int64_t session, int64_t milliseconds) {
        return std::make_shared<GameCore::XmlString>(gamecore::NullableString(
            "<EventTimingOut><EventSessionId>" + std::to_string(session) + "</EventSessionId><TimeInMilliseconds>" +
            std::to_string(milliseconds) + "</TimeInMilliseconds></EventTimingOut>"));
    };
    // Asked before a notice has come, and again after one for session 78. Neither may reach the
    // callback, which is checked once for both.
    event->SendTimingOut(callback);
    event->OnEventTimingOut(notice(78, 90000));
    event->SendTimingOut(callback);
    EXPECT_TRUE(gchost::FindCallback(callbackPointer)->received.empty()) << "no time-out, or another session's: no answer";

    event->OnEventTimingOut(notice(77, 90000));
    // From the 90 seconds granted, 30.5 have passed, leaving 59.5: reported as 59 seconds with 500
    // milliseconds, and as the total 59.5.
    gchost::AdvanceClock(30.5f);
    event->SendTimingOut(callback);
    const auto& received = gchost::FindCallback(callbackPointer)->received;
    ASSERT_EQ(received.size(), 1u);
    const gchost::RecordData* left = received[0]->Part("TimeLeft");
    // The part is read through this pointer in the next checks, so its absence ends the test.
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(left->Int("Seconds"), 59);
    EXPECT_EQ(left->Int("Milliseconds"), 500);
    EXPECT_DOUBLE_EQ(left->Real("TotalSeconds"), 59.5);
    // The test made the callback and has to release it; the received records belong to it, so they
    // are read before this.
    gchost::ReleaseCallback(callbackPointer);
}

/// Counts the pauses an event reports.
struct PauseWatcher : gamecore::Object {
    // Stays at 1 if just the pause raised between subscribing and unsubscribing gets through.
    int pauses = 0;
    void OnPaused(const std::shared_ptr<Event>&, const std::shared_ptr<gamecore::EventArgs>&) { ++pauses; }
};

TEST_F(EventTest, PausesReachTheirSubscribersAndAnAccoladesRequestIsAnsweredOnce) {
    std::shared_ptr<Event> event = CreateEvent();
    event->OnPaused();  // no subscriber: nothing
    auto watcher = std::make_shared<PauseWatcher>();
    event->add_Paused<&PauseWatcher::OnPaused>(watcher);
    event->OnPaused();
    // Removal identifies the subscriber by its address and the same handler, so the pause after it
    // no longer counts.
    event->remove_Paused<&PauseWatcher::OnPaused>(watcher.get());
    event->OnPaused();
    EXPECT_EQ(watcher->pauses, 1);

    void* callbackPointer = gchost::MakeCallback();
    event->RequestAccolades(Interop::ICallback::FromPointer(callbackPointer));
    // The request is spent once it is answered: this call finds none open, and the callback still
    // holds a single record.
    event->RespondAccolades();  // the request was answered already
    const auto& received = gchost::FindCallback(callbackPointer)->received;
    ASSERT_EQ(received.size(), 1u);
    // The answer may be empty, so its presence is checked before the class name is read from it.
    ASSERT_TRUE(received[0].has_value());
    EXPECT_EQ(received[0]->className, "Interop.Accolades") << "before any verdict: a new empty record";
    gchost::ReleaseCallback(callbackPointer);
}

TEST_F(EventTest, ATimedOutNoticePostsOneInterruptForItsOwnSessionOnly) {
    std::shared_ptr<Event> event = CreateEvent();
    auto notice = [](int64_t session) {
        return std::make_shared<GameCore::XmlString>(
            gamecore::NullableString("<EventTimedOut><EventSessionId>" + std::to_string(session) + "</EventSessionId></EventTimedOut>"));
    };
    event->OnEventTimedOut(notice(76));
    // A notice for another session is dropped without a trace in the queue.
    EXPECT_EQ(GameCore::Messenger::QueueLength(), 0u);
    event->OnEventTimedOut(notice(77));
    // The interrupt is posted and waits in the queue; nothing is delivered here, so its length is
    // enough to count it.
    EXPECT_EQ(GameCore::Messenger::QueueLength(), 1u);
}

}  // namespace
}  // namespace gamecore::testing
