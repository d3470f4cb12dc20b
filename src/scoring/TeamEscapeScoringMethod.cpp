/*
 * Scores a team escape: it builds an entrant's state, refreshes it from the car during the race,
 * and turns the stored figures into a ranking, packets and an arbitration record. OnUpdate links
 * the two halves, since the ranking and packet code reads the state and not the car. The class
 * keeps nothing between calls. Strikes and the longest duration gather in the packet as entrants
 * are filled in one by one, so an entrant belongs in a given packet once.
 */
#include "scoring/TeamEscapeScoringMethod.h"

#include <cmath>

#include "core/Errors.h"
#include "engine/world/Gameplay.h"
#include "engine/world/TrackLayout.h"
#include "gameplay/EntrantInfo.h"
#include "gameplay/Event.h"
#include "gameplay/Opponent.h"
#include "gameplay/Trackers.h"
#include "net/ArbitratedPacket.h"
#include "core/Format.h"
#include "core/Wrapping.h"
#include "engine/events/Localizer.h"
#include "engine/events/Marshal.h"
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
/// Fractions compare to this many parts of the course.
constexpr float kFractionScale = 10000.0f;
/// Feet in a metre, as the distance text converts them.
constexpr float kFeetPerMeter = 3.2808f;

/// Seconds as a span of whole milliseconds, the nearest (a half away from zero), on both
/// sides of zero: the time left runs on below zero once the limit has passed.
gamecore::TimeSpan WholeMilliseconds(double seconds) { return gamecore::TimeSpan::FromMilliseconds(std::round(seconds * 1000.0)); }
}  // namespace

// ---- lifecycle ----

std::shared_ptr<ScoringState> TeamEscapeScoringMethod::Prepare(const std::shared_ptr<EntrantInfo>& entrant) {
    auto state = std::make_shared<TeamEscapeScoringState>();
    const std::shared_ptr<Opponent>& opponent = gamecore::Deref(entrant.get(), "entrant").get_Opponent();
    if (gamecore::As<Opponents::LocalHumanOpponent>(opponent) != nullptr) return state;  // no marker of the player's own
    TrackerManager& trackers = gamecore::Deref(TrackerManager::get_Instance().get(), "tracker manager");
    // Kept on the state as well as handed to the manager, because the state's Dispose needs it to
    // take the marker off again.
    state->set_TeamMateTracker(trackers.CreateEntity(opponent));
    trackers.AddEntity(state->get_TeamMateTracker());
    return state;
}

void TeamEscapeScoringMethod::Launch(const std::shared_ptr<ScoringState>& state) {
    gamecore::Deref(state.get(), "scoring state").get_EventTimer()->Start();
}

void TeamEscapeScoringMethod::Conclude(const std::shared_ptr<ScoringState>& state) {
    gamecore::Deref(state.get(), "scoring state").get_EventTimer()->Stop();
}

void TeamEscapeScoringMethod::OnRoutingFinished(const std::shared_ptr<EntrantInfo>& entrant) {
    Progress::FinishRouting(gamecore::Deref(entrant.get(), "entrant"));
}

// ---- progress ----

void TeamEscapeScoringMethod::OnUpdate(const std::shared_ptr<EntrantInfo>& entrant, const std::shared_ptr<Event>& event, float) {
    auto state = gamecore::As<TeamEscapeScoringState>(gamecore::Deref(entrant.get(), "entrant").get_ScoringState());
    if (state == nullptr) return;
    Progress::Car car;
    // Without a car the update stops before any write, so ranking and packets go on with the last
    // figures.
    if (!Progress::ReadCar(*entrant, "GameCore.Scoring.TeamEscapeScoringMethod.OnUpdate", car)) return;
    Event& running = gamecore::Deref(event.get(), "event");
    Attrib::Gen::gameplay& record = gamecore::Deref(running.get_Attributes().get(), "the event's record");
    state->set_FractionCompleted(GetFractionCompleted(state, entrant, event));
    state->set_DistanceToStart(running.GetDistanceFromStart(car.vehicle));
    state->set_DistanceToFinish(GetDistanceToFinish(state, entrant, event));
    // Not clamped: negative once the limit has passed, and minus the elapsed time without one.
    state->set_TimeRemaining(record.get_TimeLimit() - state->get_EventDurationInSeconds());
    // Reads back the time left, so it must follow the write above. The test is strict: with an
    // urgent time of 10 seconds the flag is off at exactly 10 left and on at 9.5.
    state->set_IsTimerUrgent(record.get_TimerUrgentTime() > state->get_TimeRemaining());
    Progress::KeepSpeedAndJump(*state, *car.vehicle);
    Progress::KeepCollisions(*state, *car.driver);
    // Sends the stored value, so the engine gets the same fraction that the ranking uses.
    car.driver->SetFractionEventComplete(state->get_FractionCompleted());
}

float TeamEscapeScoringMethod::GetFractionCompleted(const std::shared_ptr<TeamEscapeScoringState>& state,
                                                    const std::shared_ptr<EntrantInfo>& entrant, const std::shared_ptr<Event>& event) {
    Event& running = gamecore::Deref(event.get(), "event");
    Progress::Car car;
    // With no car to measure, the last stored fraction is the answer, or 0 when there is no state
    // either.
    if (!Progress::ReadCar(gamecore::Deref(entrant.get(), "entrant"), "GameCore.Scoring.TeamEscapeScoringMethod.GetFractionCompleted", car))
        return state != nullptr ? state->get_FractionCompleted() : 0.0f;
    const float d = Progress::LapDistance(running, *entrant, car.vehicle, 0);
    // With 2000 driven on a course of 8000 this gives 0.25; the last argument is the ceiling.
    return Progress::FractionOf(d, running.get_TrackLayout()->GetLength(running.get_LapCount()), 1.0f);
}

float TeamEscapeScoringMethod::GetDistanceToFinish(const std::shared_ptr<TeamEscapeScoringState>& state,
                                                   const std::shared_ptr<EntrantInfo>& entrant, const std::shared_ptr<Event>& event) {
    Event& running = gamecore::Deref(event.get(), "event");
    Progress::Car car;
    if (!Progress::ReadCar(gamecore::Deref(entrant.get(), "entrant"), "GameCore.Scoring.TeamEscapeScoringMethod.GetDistanceToFinish", car))
        return state != nullptr ? state->get_DistanceToFinish() : 0.0f;
    float d = Progress::LapDistance(running, *entrant, car.vehicle, 0);
    // Written as a negation so that NaN takes this branch along with zero and negative distances.
    // The minus sign makes the subtraction below add: on a course of 5000, a start distance of 30
    // gives 5000 - (-30) = 5030, so the figure grows the further the car is behind the line.
    if (!(d > 0.0f)) d = -running.GetDistanceFromStart(car.vehicle);
    return running.get_TrackLayout()->GetLength(running.get_LapCount()) - d;
}

// ---- ranking ----

void TeamEscapeScoringMethod::Sort(EntrantList& entrants) { Ranking::Sort(entrants, &TeamEscapeScoringMethod::CompareEntrants); }

// Each test settles only the pairs it can tell apart and leaves the rest to the next, so their
// order matters. Once the entrants that are out have been dealt with, the later tests see only
// pairs in which neither is out.
int32_t TeamEscapeScoringMethod::CompareEntrants(const std::shared_ptr<EntrantInfo>& x, const std::shared_ptr<EntrantInfo>& y) {
    auto a = x != nullptr ? gamecore::As<TeamEscapeScoringState>(x->get_ScoringState()) : nullptr;
    auto b = y != nullptr ? gamecore::As<TeamEscapeScoringState>(y->get_ScoringState()) : nullptr;
    if (a == nullptr || b == nullptr) return 0;
    const float fA = a->get_FractionCompleted(), fB = b->get_FractionCompleted();
    // The operands are swapped so that the larger fraction comes out negative, which is ahead:
    // 0.75 for x against 0.5 for y gives -2500. A gap below 1/10000 truncates to 0.
    auto byFraction = [&] { return Ranking::Truncate((fB - fA) * kFractionScale); };
    const bool outA = a->IsFinishReason(FinishReason::kReason_DidNotFinish);
    const bool outB = b->IsFinishReason(FinishReason::kReason_DidNotFinish);
    if (outB && !outA) return -1;
    if (outA && !outB) return 1;
    if (outA) return byFraction();  // no grid order among the out
    const bool finishedA = a->IsFinishReason(FinishReason::kReason_Completed);
    const bool finishedB = b->IsFinishReason(FinishReason::kReason_Completed);
    if (finishedA && !finishedB) return -1;
    if (finishedB && !finishedA) return 1;
    // Completed, tested above, also covers entrants that finished without crossing the line.
    // Durations decide only when both crossed; a finished pair in which one did not goes on to the
    // fractions.
    if (a->IsFinishReason(FinishReason::kReason_CrossedFinish) && b->IsFinishReason(FinishReason::kReason_CrossedFinish)) {
        const uint32_t tA = a->get_EventDurationInMilliseconds(), tB = b->get_EventDurationInMilliseconds();
        if (tA == tB) return Ranking::GridOrder(*x, *y);
        // With 61000 against 60500 this is 500 and x is behind; the other way round the
        // subtraction wraps to 4294966796, which reads as -500. The sign is right while the two
        // times are less than 2^31 milliseconds apart.
        return static_cast<int32_t>(tA - tB);  // the difference modulo 2^32, read as signed
    }
    // At fraction 0 on both sides only the distance from the start can separate them, and the
    // nearer one leads: 12 against 20 gives -8. The grid order is asked on exact equality only,
    // here and for the fractions below; a gap lost in truncation gives 0.
    if (fA == 0.0f && fB == 0.0f) {
        const float dA = a->get_DistanceToStart(), dB = b->get_DistanceToStart();
        if (dA == dB) return Ranking::GridOrder(*x, *y);
        return Ranking::Truncate(dA - dB);
    }
    if (fA == fB) return Ranking::GridOrder(*x, *y);
    return byFraction();
}

// ---- packets, records and verdicts ----

std::shared_ptr<Interop::LivePacket> TeamEscapeScoringMethod::CreateLivePacket() { return std::make_shared<Interop::TeamEscapeLivePacket>(); }
std::shared_ptr<Interop::ArbitratedPacket> TeamEscapeScoringMethod::CreateArbitratedPacket() {
    return std::make_shared<Interop::TeamEscapeArbitratedPacket>();
}
gamecore::NullableString TeamEscapeScoringMethod::get_ArbitratedPacketName() { return std::string("TeamEscapeEventResult"); }

void TeamEscapeScoringMethod::Fill(const std::shared_ptr<Interop::LivePacket>& packet, const std::shared_ptr<Event>& event) {
    auto teamEscape = gamecore::As<Interop::TeamEscapeLivePacket>(packet);
    if (teamEscape == nullptr) return;
    teamEscape->set_MaxStrikes(gamecore::Deref(event.get(), "event").get_StrikeLimit());
}

void TeamEscapeScoringMethod::Fill(const std::shared_ptr<Interop::LivePacket>& packet, const std::shared_ptr<EntrantInfo>& entrant) {
    auto teamEscape = gamecore::As<Interop::TeamEscapeLivePacket>(packet);
    auto state = Results::StateOf<TeamEscapeScoringState>(entrant);
    if (teamEscape == nullptr || state == nullptr) return;
    auto line = Results::NewLine(teamEscape->CreateEntrantLivePacket(), "GameCore.Scoring.TeamEscapeScoringMethod.Fill(Interop.LivePacket)");
    // Leaving here also keeps this entrant's strikes out of the packet's total.
    if (line == nullptr) return;
    line->WriteCommonPersonaFirst(Results::LiveValues(*entrant, *state));
    line->set_DistanceToFinish(state->get_DistanceToFinish());
    line->SetDistanceToFinishString(FormatDistance(state->get_DistanceToFinish()));
    // A running total over the entrants: strikes of 2, 0 and 1 add 3. Filling the same entrant
    // twice would count its strikes twice.
    teamEscape->set_NumBusts(gamecore::WrapAdd(teamEscape->get_NumBusts(), state->get_Strikes()));
    // The timer and its urgency exist once per packet, not per line, so only the local entrant
    // writes them; otherwise the entrant filled last would decide what is shown.
    if (!line->get_IsLocal()) return;
    // A time left of -0.0625 seconds is -62.5 milliseconds and becomes -63.
    TimeSpan::CopyTo(WholeMilliseconds(static_cast<double>(state->get_TimeRemaining())), teamEscape->GetEventTimer());
    teamEscape->set_IsTimerUrgent(state->get_IsTimerUrgent());
}

gamecore::NullableString TeamEscapeScoringMethod::FormatDistance(float meters) {
    std::shared_ptr<Marshal> marshal = Marshal::Get();
    const bool metric = marshal == nullptr || marshal->GetIsMetricUnits();  // no bridge object: metres
    const float value = metric ? meters : MetersToFeet(meters);
    // Chosen by the same flag as the conversion above, so the number and the unit in its text
    // cannot disagree.
    const gamecore::NullableString format =
        Localizer::GetLocalizedString(gamecore::NullableString(metric ? "TXT_CMN_DISTANCE_METERS" : "TXT_CMN_DISTANCE_FEET"));
    try {
        // When no localized text is found, the bare number is formatted.
        return gamecore::Format(format.value_or("{0}"), value);
    } catch (const gamecore::FormatError&) {
        // Only a localized text can be malformed, as the fallback "{0}" is well formed, so the
        // format is present here and can be dereferenced. The caller still gets the plain number.
        gamecore::Trace("GameCore.Scoring.TeamEscapeScoringMethod.FormatDistance: the distance format \"{0}\" is malformed", *format);
        return gamecore::Format("{0}", value);
    }
}

// 100 metres become about 328.08 feet.
float TeamEscapeScoringMethod::MetersToFeet(float meters) { return meters * kFeetPerMeter; }

void TeamEscapeScoringMethod::Fill(const std::shared_ptr<Interop::ArbitratedPacket>& packet, const std::shared_ptr<Event>& event) {
    auto teamEscape = gamecore::As<Interop::TeamEscapeArbitratedPacket>(packet);
    if (teamEscape == nullptr) return;
    teamEscape->set_MaxStrikes(gamecore::Deref(event.get(), "event").get_StrikeLimit());
}

void TeamEscapeScoringMethod::Fill(const std::shared_ptr<Interop::ArbitratedPacket>& packet, const std::shared_ptr<EntrantInfo>& entrant) {
    auto teamEscape = gamecore::As<Interop::TeamEscapeArbitratedPacket>(packet);
    auto state = Results::StateOf<TeamEscapeScoringState>(entrant);
    if (teamEscape == nullptr || state == nullptr) return;
    auto line = Results::NewLine(teamEscape->CreateEntrantArbitratedPacket(),
                                 "GameCore.Scoring.TeamEscapeScoringMethod.Fill(Interop.ArbitratedPacket)");
    if (line == nullptr) return;
    Results::WriteResultLine(line, *entrant, *state);
    line->set_DistanceToFinish(state->get_DistanceToFinish());
    line->set_Strikes(state->get_Strikes());
    teamEscape->set_Strikes(gamecore::WrapAdd(teamEscape->get_Strikes(), state->get_Strikes()));
    const float duration = state->get_EventDurationInSeconds();
    const float longest = teamEscape->get_EventDuration();
    // Keeps the longest duration met so far: entrants at 95, 102.5 and 88 seconds leave 102.5,
    // whatever order they are filled in, provided the packet began no higher.
    teamEscape->set_EventDuration(duration > longest ? duration : longest);
}

std::shared_ptr<Arbitration::Packet> TeamEscapeScoringMethod::FillArbitrationRecord(const std::shared_ptr<EntrantInfo>& entrant) {
    auto state = Results::StateOf<TeamEscapeScoringState>(entrant);
    if (state == nullptr) return nullptr;
    auto record = Results::NewRecord<Arbitration::TeamEscapePacket>(*entrant, *state);
    // Designated initializers must stay in the order in which the structure declares its fields,
    // or this does not compile.
    record->WriteTeamEscape({.fractionCompleted = state->get_FractionCompleted(),
                             .topSpeed = state->get_TopSpeed(),
                             .longestJumpDuration = state->get_LongestJumpDuration(),
                             .perfectStart = state->get_PerfectStart(),
                             .numberOfCollisions = state->get_NumberOfCollisions(),
                             .strikes = state->get_Strikes()});
    return record;
}

std::shared_ptr<Oxar::HALVO::ENGINE::DataLayer::Serialization::Event::Accolades> TeamEscapeScoringMethod::Arbitrated(
    const std::shared_ptr<Event>& event, const std::shared_ptr<XmlString>& verdict) {
    Event& running = gamecore::Deref(event.get(), "event");
    std::shared_ptr<xsd2cpp::XSD2CPP::TeamEscapeEventResult> document;
    const bool read = xsd2cpp::XSD2CPP::ReadTeamEscapeEventResult(verdict, document);
    // The outcome of the reading is passed on with the document, not tested here. The empty
    // function means that a team escape adds no step of its own for an entrant's state.
    return Results::ApplyVerdict<TeamEscapeScoringState>(running, read, document, [](TeamEscapeScoringState&, const auto&) {});
}

// ---- driver skills and power-ups ----

bool TeamEscapeScoringMethod::IsDriverSkillActive(DriverSkill skill, const std::shared_ptr<EntrantInfo>& entrant,
                                                  const std::shared_ptr<Event>& event) {
    std::shared_ptr<Opponents::LocalHumanOpponent> player = DriverSkills::LocalPlayer<TeamEscapeScoringState>(entrant);
    // Both tests come before the event is touched, so it matters only for the local player's jump
    // start. The state is dereferenced below on the strength of the player test.
    if (player == nullptr || skill != DriverSkill::kDriverSkill_JumpStart) return false;
    return DriverSkills::JumpStartInEffect(*player, *entrant->get_ScoringState(), gamecore::Deref(event.get(), "event"));
}

bool TeamEscapeScoringMethod::IsPowerupRestricted(PowerUps::Restriction, const std::shared_ptr<EntrantInfo>& entrant,
                                                  const std::shared_ptr<Event>& event) {
    std::shared_ptr<Opponents::LocalHumanOpponent> player = DriverSkills::LocalPlayer<TeamEscapeScoringState>(entrant);
    // The opposite default to the skill check above: without a local player the answer there is
    // no, here it is restricted. The kind of restriction is not looked at, so each kind gets the
    // same answer.
    if (player == nullptr) return true;
    return DriverSkills::StartLockApplies(*player, *entrant->get_ScoringState(), gamecore::Deref(event.get(), "event"));
}

}  // namespace GameCore::Scoring
