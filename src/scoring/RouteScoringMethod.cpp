/*
 * Scores races along a route by collecting each entrant's figures in its state and reading them
 * back for ranking, packets, arbitration and power-up rules. OnUpdate stores the fraction and the
 * start distance that CompareEntrants, the live lines and the last-lap test use later, so those
 * see the figures of the latest update. Lap counts and lap times arrive separately, when circuit
 * routing calls OnLapCompleted. At the end, Arbitrated replaces the measured results with the
 * server's.
 */
#include "scoring/RouteScoringMethod.h"

#include "core/Errors.h"
#include "core/Wrapping.h"
#include "engine/world/TrackLayout.h"
#include "gameplay/EntrantInfo.h"
#include "gameplay/Event.h"
#include "gameplay/FlasherManager.h"
#include "gameplay/Flashers.h"
#include "gameplay/Opponent.h"
#include "net/ArbitratedPacket.h"
#include "engine/world/Conversions.h"
#include "gameplay/TimeSpan.h"
#include "net/Arbitration.h"
#include "net/Documents.h"
#include "net/LivePacket.h"
#include "scoring/DriverSkills.h"
#include "scoring/Progress.h"
#include "scoring/Ranking.h"
#include "scoring/Results.h"
#include "scoring/ScoringStates.h"

namespace GameCore::Scoring {

namespace {
/// The cap of a route entrant's fraction (bits 0x3F7FFF58): a route is never complete by distance.
constexpr float kFractionCap = 0.99999f;
/// A route entrant past this fraction ends everyone's last-lap power-ups.
constexpr float kLastLapThreshold = 0.95f;
/// The flasher record of the local player's lap time.
constexpr uint32_t kLapTimeFlasher = 0xb4095eb5;
/// A best lap while no lap is completed.
constexpr uint32_t kNoLap = 0xFFFFFFFFu;

/// A count of milliseconds into a line's time span, through a single-precision value.
void CopyMilliseconds(uint32_t milliseconds, const std::shared_ptr<Interop::TimeSpan>& target) {
    // Single precision holds every whole number up to 16,777,216, so times up to a little over
    // four and a half hours pass unchanged; beyond that they are rounded, and 16,777,217 becomes
    // 16,777,216.
    TimeSpan::CopyTo(Math::Conversions::ToTimeSpan(static_cast<double>(static_cast<float>(milliseconds))), target);
}
}  // namespace

// ---- lifecycle ----

std::shared_ptr<ScoringState> RouteScoringMethod::Prepare(const std::shared_ptr<EntrantInfo>&) { return std::make_shared<RouteScoringState>(); }

// The event timer is started for a state of any class, the lap timer only for a route state.
void RouteScoringMethod::Launch(const std::shared_ptr<ScoringState>& state) {
    gamecore::Deref(state.get(), "scoring state").get_EventTimer()->Start();
    if (auto route = gamecore::As<RouteScoringState>(state)) route->get_LapTimer()->Start();
}

// The timers are stopped but not reset, so FillArbitrationRecord can still read the lap timer of
// an entrant that completed no lap.
void RouteScoringMethod::Conclude(const std::shared_ptr<ScoringState>& state) {
    gamecore::Deref(state.get(), "scoring state").get_EventTimer()->Stop();
    if (auto route = gamecore::As<RouteScoringState>(state)) route->get_LapTimer()->Stop();
}

void RouteScoringMethod::OnRoutingFinished(const std::shared_ptr<EntrantInfo>& entrant) {
    Progress::FinishRouting(gamecore::Deref(entrant.get(), "entrant"));
}

// ---- progress ----

void RouteScoringMethod::OnUpdate(const std::shared_ptr<EntrantInfo>& entrant, const std::shared_ptr<Event>& event, float) {
    auto state = gamecore::As<RouteScoringState>(gamecore::Deref(entrant.get(), "entrant").get_ScoringState());
    if (state == nullptr) return;
    Progress::Car car;
    // Without a car the state keeps all figures of the previous update, and the driver is told no
    // new fraction.
    if (!Progress::ReadCar(*entrant, "GameCore.Scoring.RouteScoringMethod.OnUpdate", car)) return;
    // The fraction is stored before anything is reported, because the last step of this method
    // passes the stored value on to the driver. The call is virtual, so a derived class can supply
    // another measure.
    state->set_FractionCompleted(GetFractionCompleted(state, entrant, event));
    state->set_DistanceToStart(event->GetDistanceFromStart(car.vehicle));
    Progress::KeepSpeedAndJump(*state, *car.vehicle);
    // The driver's count can only raise the stored one: with 3 stored, a reading of 2 changes
    // nothing and a reading of 4 is taken over.
    if (car.driver->GetNumOpponentsCollidedWith() > state->get_NumberOfCollisions())
        state->set_NumberOfCollisions(car.driver->GetNumOpponentsCollidedWith());
    car.driver->SetFractionEventComplete(state->get_FractionCompleted());
}

// Adds the lengths of the completed laps to the distance driven in the current lap and divides by
// the length of the whole race. With three laps of 1000, two of them completed and 250 driven in
// the third, d grows from 250 to 2250, and 2250 of 3000 is 0.75.
float RouteScoringMethod::GetFractionCompleted(const std::shared_ptr<RouteScoringState>& state, const std::shared_ptr<EntrantInfo>& entrant,
                                               const std::shared_ptr<Event>& event) {
    Event& running = gamecore::Deref(event.get(), "event");
    RouteScoringState& route = gamecore::Deref(state.get(), "route scoring state");
    TrackLayout& layout = gamecore::Deref(running.get_TrackLayout().get(), "the event's track layout");
    Progress::Car car;
    // The last stored fraction is returned when the car cannot be read, so the entrant keeps its
    // place in the ranking instead of dropping to zero.
    if (!Progress::ReadCar(gamecore::Deref(entrant.get(), "entrant"), "GameCore.Scoring.RouteScoringMethod.GetFractionCompleted", car))
        return route.get_FractionCompleted();
    const int32_t laps = route.get_Lap();
    float d = Progress::LapDistance(running, *entrant, car.vehicle, laps);
    // Each lap's length is asked for by its own index, so the laps need not be equally long.
    // During the first lap the loop adds nothing.
    for (int32_t lap = 0; lap < laps; ++lap) d = layout.GetLapLength(lap) + d;
    return Progress::FractionOf(d, layout.GetLength(running.get_LapCount()), kFractionCap);
}

// The steps depend on their order: the watch is stopped, its time goes to the best lap and the
// flasher, and only then is it reset. A reset any earlier would lose the time that the flasher
// still has to read.
void RouteScoringMethod::OnLapCompleted(const std::shared_ptr<EntrantInfo>& entrant, const std::shared_ptr<Event>&, int32_t laps) {
    auto state = gamecore::As<RouteScoringState>(gamecore::Deref(entrant.get(), "entrant").get_ScoringState());
    if (state == nullptr) return;
    Timers::StopWatch& timer = *state->get_LapTimer();
    timer.Stop();
    const uint32_t lapTime = timer.get_ElapsedTicks();
    // The mark for no lap is the largest 32-bit value, so a first lap needs no special case: 62000
    // replaces the mark, 61500 then replaces 62000, and a later 63000 or an equal time changes
    // nothing.
    if (lapTime < state->get_BestLapInMilliseconds()) state->set_BestLapInMilliseconds(lapTime);
    // The count is taken from the routing method rather than increased here, so both states hold
    // the same number of laps.
    state->set_Lap(laps);
    if (gamecore::As<Opponents::LocalHumanOpponent>(entrant->get_Opponent()) != nullptr)
        gamecore::Deref(FlasherManager::get_Instance().get(), "flasher queue").Add(std::make_shared<TimeFlasher>(kLapTimeFlasher, timer.get_ElapsedSeconds()));
    // This happens after the final lap as well; the watch then runs on until Conclude stops it.
    timer.Reset();
    timer.Start();
}

// ---- ranking ----

void RouteScoringMethod::Sort(EntrantList& entrants) { Ranking::Sort(entrants, &RouteScoringMethod::CompareEntrants); }

// Tests the groups one after another: disconnected, out of the race, finished. When only one
// entrant belongs to a group the order is decided at once, so each later test can rely on both
// having the same standing in the earlier ones. Moving a test changes which group wins for an
// entrant that passes more than one.
int32_t RouteScoringMethod::CompareEntrants(const std::shared_ptr<EntrantInfo>& x, const std::shared_ptr<EntrantInfo>& y) {
    auto a = x != nullptr ? gamecore::As<RouteScoringState>(x->get_ScoringState()) : nullptr;
    auto b = y != nullptr ? gamecore::As<RouteScoringState>(y->get_ScoringState()) : nullptr;
    if (a == nullptr || b == nullptr) return 0;
    const float fA = a->get_FractionCompleted(), fB = b->get_FractionCompleted();
    // By fraction, the larger ahead; equal fractions by grid order. A NaN falls behind.
    auto byFraction = [&] {
        if (fA == fB) return Ranking::GridOrder(*x, *y);
        return fA > fB ? -1 : 1;
    };
    // Disconnection comes first, so an entrant that would also pass the did-not-finish test still
    // ranks with the disconnected.
    const bool disconnectedA = a->IsFinishReason(FinishReason::kReason_Disconnected);
    const bool disconnectedB = b->IsFinishReason(FinishReason::kReason_Disconnected);
    if (disconnectedB && !disconnectedA) return -1;
    if (disconnectedA && !disconnectedB) return 1;
    // Both flags are equal here, so looking at one is enough; the test of outA below works the
    // same way.
    if (disconnectedA) return byFraction();
    const bool outA = a->IsFinishReason(FinishReason::kReason_DidNotFinish);
    const bool outB = b->IsFinishReason(FinishReason::kReason_DidNotFinish);
    if (outB && !outA) return -1;
    if (outA && !outB) return 1;
    // IsFinishReason can hold for two different exact reasons, so these are compared too.
    // Fractions of 0.8 and 0.3 decide only between entrants out for the same reason; otherwise the
    // grid order does.
    if (outA) return a->get_FinishReason() != b->get_FinishReason() ? Ranking::GridOrder(*x, *y) : byFraction();
    const bool finishedA = a->IsFinishReason(FinishReason::kReason_Completed);
    const bool finishedB = b->IsFinishReason(FinishReason::kReason_Completed);
    if (finishedA && !finishedB) return -1;
    if (finishedB && !finishedA) return 1;
    // Durations decide only when both crossed the finish: 185000 ms ranks ahead of 186200 ms. If
    // just one of two finished entrants crossed it, the pair goes on to the tests below.
    if (a->IsFinishReason(FinishReason::kReason_CrossedFinish) && b->IsFinishReason(FinishReason::kReason_CrossedFinish)) {
        const uint32_t tA = a->get_EventDurationInMilliseconds(), tB = b->get_EventDurationInMilliseconds();
        if (tA == tB) return Ranking::GridOrder(*x, *y);
        return tA < tB ? -1 : 1;
    }
    // Before anyone has made progress both fractions are exactly zero and say nothing, so the
    // smaller distance from the start goes ahead. The distances are squared, which does not change
    // their order: 16 ranks before 25.
    if (fA == 0.0f && fB == 0.0f) {
        const float dA = a->get_DistanceToStart(), dB = b->get_DistanceToStart();
        if (dA == dB) return Ranking::GridOrder(*x, *y);
        return dB > dA ? -1 : 1;
    }
    return byFraction();
}

// ---- packets, records and verdicts ----

std::shared_ptr<Interop::LivePacket> RouteScoringMethod::CreateLivePacket() { return std::make_shared<Interop::RouteLivePacket>(); }
std::shared_ptr<Interop::ArbitratedPacket> RouteScoringMethod::CreateArbitratedPacket() {
    return std::make_shared<Interop::RouteArbitratedPacket>();
}
// This is also the name of the document type that Arbitrated reads.
gamecore::NullableString RouteScoringMethod::get_ArbitratedPacketName() { return std::string("RouteEventResult"); }

void RouteScoringMethod::Fill(const std::shared_ptr<Interop::LivePacket>& packet, const std::shared_ptr<Event>& event) {
    auto route = gamecore::As<Interop::RouteLivePacket>(packet);
    if (route == nullptr) return;
    route->set_NumLaps(gamecore::Deref(event.get(), "event").get_LapCount());
}

void RouteScoringMethod::Fill(const std::shared_ptr<Interop::LivePacket>& packet, const std::shared_ptr<EntrantInfo>& entrant) {
    auto route = gamecore::As<Interop::RouteLivePacket>(packet);
    auto state = Results::StateOf<RouteScoringState>(entrant);
    // StateOf gives null for a null entrant as well, so past this test the entrant can be
    // dereferenced. The test stands before the request for a line, so the packet is not asked for
    // one that would stay unfilled.
    if (route == nullptr || state == nullptr) return;
    auto line = Results::NewLine(route->CreateEntrantLivePacket(), "GameCore.Scoring.RouteScoringMethod.Fill(Interop.LivePacket)");
    if (line == nullptr) return;
    line->WriteCommon(Results::LiveValues(*entrant, *state));
    line->set_Percentage(state->get_FractionCompleted());
    // The state counts completed laps while the line gives the lap being driven: 0 completed is
    // sent as lap 1, and 2 completed as lap 3.
    line->set_Lap(gamecore::WrapAdd(state->get_Lap(), 1));
    CopyMilliseconds(state->get_LapTimer()->get_ElapsedTicks(), line->GetLapTime());
    const uint32_t best = state->get_BestLapInMilliseconds();
    // Sent as it stands, the mark for no lap would read as a best lap of more than 49 days, so
    // zero is sent instead.
    CopyMilliseconds(best == kNoLap ? 0 : best, line->GetBestLapTime());
}

void RouteScoringMethod::Fill(const std::shared_ptr<Interop::ArbitratedPacket>& packet, const std::shared_ptr<Event>& event) {
    auto route = gamecore::As<Interop::RouteArbitratedPacket>(packet);
    if (route == nullptr) return;
    Event& running = gamecore::Deref(event.get(), "event");
    route->set_NumLaps(running.get_LapCount());
    TimeSpan::CopyTo(running.GetTimeOutRemaining(), route->GetEventTimeout());
}

void RouteScoringMethod::Fill(const std::shared_ptr<Interop::ArbitratedPacket>& packet, const std::shared_ptr<EntrantInfo>& entrant) {
    auto route = gamecore::As<Interop::RouteArbitratedPacket>(packet);
    auto state = Results::StateOf<RouteScoringState>(entrant);
    if (route == nullptr || state == nullptr) return;
    auto line = Results::NewLine(route->CreateEntrantArbitratedPacket(), "GameCore.Scoring.RouteScoringMethod.Fill(Interop.ArbitratedPacket)");
    if (line == nullptr) return;
    Results::WriteResultLine(line, *entrant, *state);
    // The result line takes the best lap in seconds, while the arbitration record takes it in
    // milliseconds.
    line->set_BestLapDuration(GetBestLapSeconds(state));
    line->set_TopSpeed(state->get_TopSpeed());
}

float RouteScoringMethod::GetBestLapSeconds(const std::shared_ptr<RouteScoringState>& state) {
    const uint32_t best = gamecore::Deref(state.get(), "route scoring state").get_BestLapInMilliseconds();
    if (best == kNoLap) return 0.0f;  // no lap completed: no best lap to show
    // The conversion comes before the division to keep the part below a second: 61500 gives 61.5,
    // where whole-number division would give 61.
    return static_cast<float>(best) / 1000.0f;
}

std::shared_ptr<Arbitration::Packet> RouteScoringMethod::FillArbitrationRecord(const std::shared_ptr<EntrantInfo>& entrant) {
    auto state = Results::StateOf<RouteScoringState>(entrant);
    if (state == nullptr) return nullptr;
    auto record = Results::NewRecord<Arbitration::RoutePacket>(*entrant, *state);
    // With no lap completed, the record carries the current reading of the lap timer instead of
    // the mark, unlike GetBestLapSeconds, which gives 0. This also covers point-to-point routes,
    // since their routing method reports no laps: a reading of 42000 is then recorded as the best
    // lap.
    const uint32_t best = state->get_BestLapInMilliseconds();
    record->WriteRoute({.fractionCompleted = state->get_FractionCompleted(),
                        .bestLapDurationInMilliseconds = best == kNoLap ? state->get_LapTimer()->get_ElapsedTicks() : best,
                        .topSpeed = state->get_TopSpeed(),
                        .longestJumpDuration = state->get_LongestJumpDuration(),
                        .perfectStart = state->get_PerfectStart(),
                        .numberOfCollisions = state->get_NumberOfCollisions()});
    return record;
}

std::shared_ptr<Oxar::HALVO::ENGINE::DataLayer::Serialization::Event::Accolades> RouteScoringMethod::Arbitrated(
    const std::shared_ptr<Event>& event, const std::shared_ptr<XmlString>& verdict) {
    Event& running = gamecore::Deref(event.get(), "event");
    std::shared_ptr<xsd2cpp::XSD2CPP::RouteEventResult> document;
    const bool read = xsd2cpp::XSD2CPP::ReadRouteEventResult(verdict, document);
    // The lambda runs for a line only after its finish reason was accepted and the shared values
    // were set. The server's top speed and best lap replace the measured ones without a
    // comparison, even when they are worse.
    return Results::ApplyVerdict<RouteScoringState>(running, read, document, [](RouteScoringState& state, const auto& line) {
        state.set_TopSpeed(line.TopSpeed);
        state.set_BestLapInMilliseconds(line.BestLapDurationInMilliseconds);
    });
}

// ---- driver skills and power-ups ----

bool RouteScoringMethod::IsDriverSkillActive(DriverSkill skill, const std::shared_ptr<EntrantInfo>& entrant,
                                             const std::shared_ptr<Event>& event) {
    std::shared_ptr<Opponents::LocalHumanOpponent> player = DriverSkills::LocalPlayer<RouteScoringState>(entrant);
    // No local player means no skill here, while IsPowerupRestricted answers true in the same
    // case; both answers withhold the advantage.
    if (player == nullptr) return false;
    Event& running = gamecore::Deref(event.get(), "event");
    if (skill == DriverSkill::kDriverSkill_JumpStart) return DriverSkills::JumpStartInEffect(*player, *entrant->get_ScoringState(), running);
    if (skill == DriverSkill::kDriverSkill_Scout) return running.get_LapCount() > 0;
    return false;
}

bool RouteScoringMethod::IsPowerupRestricted(PowerUps::Restriction restriction, const std::shared_ptr<EntrantInfo>& entrant,
                                             const std::shared_ptr<Event>& event) {
    std::shared_ptr<Opponents::LocalHumanOpponent> player = DriverSkills::LocalPlayer<RouteScoringState>(entrant);
    if (player == nullptr) return true;
    Event& running = gamecore::Deref(event.get(), "event");
    auto state = gamecore::As<RouteScoringState>(entrant->get_ScoringState());
    // The start lock is tested before the kind of restriction, so it holds for every kind.
    if (DriverSkills::StartLockApplies(*player, *state, running)) return true;
    if (restriction != PowerUps::Restriction::kPowerupRestriction_IAmOnTheLastLap) return false;
    // With three laps, two completed give 2 + 1 = 3 and the test passes, while one completed gives
    // 2 and the restriction stays. A lap count of 0 with no lap completed compares 0 with 1 and
    // stays restricted too.
    if (running.get_LapCount() != gamecore::WrapAdd(state->get_Lap(), 1)) return true;  // not on the last lap
    // The player is among these entrants, so its own progress can end the power-up as well. The
    // fraction covers the whole race: with three equal laps, 0.95 is reached 85 percent of the way
    // through the last one. Exactly 0.95 does not yet restrict.
    for (size_t i = 0; i < running.get_EntrantCount(); ++i) {
        auto route = gamecore::As<RouteScoringState>(running.EntrantAt(i)->get_ScoringState());
        if (route != nullptr && route->get_FractionCompleted() > kLastLapThreshold) return true;
    }
    return false;
}

}  // namespace GameCore::Scoring
