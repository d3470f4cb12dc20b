/*
 * Carries a pursuit's figures from the engine to the server and takes the server's verdict back.
 * Prepare creates the PursuitScoringState that everything else depends on: Launch and Conclude run
 * its timer, OnUpdate writes the figures into it, and the packet line and the arbitration record
 * are both read from it. Nothing is read from the engine when results are written, so they show
 * the figures of the last update that succeeded. Arbitrated closes the path by marking the state
 * of the entrant named in the verdict.
 */
#include "scoring/PursuitScoringMethod.h"

#include "core/Errors.h"
#include "core/Trace.h"
#include "engine/world/Cops.h"
#include "engine/world/Pursuit.h"
#include "gameplay/EntrantInfo.h"
#include "gameplay/Opponent.h"
#include "net/ArbitratedPacket.h"
#include "net/Arbitration.h"
#include "net/Documents.h"
#include "scoring/Results.h"
#include "scoring/Progress.h"
#include "scoring/ScoringStates.h"

namespace GameCore::Scoring {

std::shared_ptr<ScoringState> PursuitScoringMethod::Prepare(const std::shared_ptr<EntrantInfo>&) {
    return std::make_shared<PursuitScoringState>();
}

void PursuitScoringMethod::Launch(const std::shared_ptr<ScoringState>& state) {
    gamecore::Deref(state.get(), "scoring state").get_EventTimer()->Start();
}

void PursuitScoringMethod::Conclude(const std::shared_ptr<ScoringState>& state) {
    gamecore::Deref(state.get(), "scoring state").get_EventTimer()->Stop();
}

void PursuitScoringMethod::OnUpdate(const std::shared_ptr<EntrantInfo>& entrant, const std::shared_ptr<Event>&, float) {
    // Deref covers the entrant itself, which is why it can be dereferenced freely below; a state
    // of another class just ends the update.
    auto state = gamecore::As<PursuitScoringState>(gamecore::Deref(entrant.get(), "entrant").get_ScoringState());
    if (state == nullptr) return;
    Progress::Car car;
    if (!Progress::ReadCar(*entrant, "GameCore.Scoring.PursuitScoringMethod.OnUpdate", car)) return;
    // Done before the local player test, so that remote and computer-driven entrants with a car
    // get their speed and jump records too.
    Progress::KeepSpeedAndJump(*state, *car.vehicle);
    auto player = gamecore::As<Opponents::LocalHumanOpponent>(car.opponent);
    if (player == nullptr) return;
    Pursuit pursuit = player->GetPursuitDataLocal();  // every update: a facade in this frame
    // Checked before any count is read. On this path the state keeps the counts of the previous
    // update instead of dropping to zero.
    if (pursuit.Pointer() == nullptr) {
        gamecore::Trace("GameCore.Scoring.PursuitScoringMethod.OnUpdate: the engine gives no pursuit record for {0}; its counts are not updated",
                        entrant->ToString());
        return;
    }
    // Mirrors of the engine's running counts: they fall when the engine's do.
    state->set_Heat(Progress::Finite(Cops::GetPursuitHeat(), Progress::kHeatFigure));
    state->set_CopsDisabled(pursuit.GetNumCopsDisabled());
    state->set_CopsRammed(pursuit.GetNumCopsRammed());
    state->set_CopsDeployed(pursuit.GetNumCopsDeployed());
    state->set_CostToState(pursuit.GetCostToState());
    state->set_SpikeStripsDodged(pursuit.GetSpikeStripsDodged());
    state->set_RoadBlocksDodged(pursuit.GetRoadBlocksDodged());
    state->set_Infractions(pursuit.GetInfractions());
    // The duration is overwritten with the engine's own figure on each successful update of the
    // local player.
    state->set_EventDurationInMilliseconds(pursuit.GetPursuitDuration());
}

std::shared_ptr<Interop::ArbitratedPacket> PursuitScoringMethod::CreateArbitratedPacket() {
    return std::make_shared<Interop::PursuitArbitratedPacket>();
}
// Names the same document type that Arbitrated parses; the two have to change together.
gamecore::NullableString PursuitScoringMethod::get_ArbitratedPacketName() { return std::string("PursuitEventResult"); }

void PursuitScoringMethod::Fill(const std::shared_ptr<Interop::LivePacket>&, const std::shared_ptr<Event>&) {
    Results::ThrowNotImplemented(kFullName, "Fill(Interop.LivePacket,GameCore.Event)");
}

void PursuitScoringMethod::Fill(const std::shared_ptr<Interop::LivePacket>&, const std::shared_ptr<EntrantInfo>&) {
    Results::ThrowNotImplemented(kFullName, "Fill(Interop.LivePacket,GameCore.EntrantInfo)");
}

// Does nothing rather than throw, unlike the live overloads above: all pursuit figures belong to
// an entrant and are written by the overload below.
void PursuitScoringMethod::Fill(const std::shared_ptr<Interop::ArbitratedPacket>&, const std::shared_ptr<Event>&) {}

void PursuitScoringMethod::Fill(const std::shared_ptr<Interop::ArbitratedPacket>& packet, const std::shared_ptr<EntrantInfo>& entrant) {
    auto pursuit = gamecore::As<Interop::PursuitArbitratedPacket>(packet);
    auto state = Results::StateOf<PursuitScoringState>(entrant);
    // Both casts are settled before a line is created, so a packet or state of another mode leaves
    // the packet untouched.
    if (pursuit == nullptr || state == nullptr) return;
    auto line = Results::NewLine(pursuit->CreateEntrantArbitratedPacket(), "GameCore.Scoring.PursuitScoringMethod.Fill(Interop.ArbitratedPacket)");
    if (line == nullptr) return;
    // Writes the part of the line that does not depend on the pursuit; the setters below add the
    // mode's own figures.
    Results::WriteResultLine(line, *entrant, *state);
    line->set_LongestJumpDuration(state->get_LongestJumpDuration());
    line->set_TopSpeed(state->get_TopSpeed());
    line->set_CopsDeployed(state->get_CopsDeployed());
    line->set_CopsDisabled(state->get_CopsDisabled());
    line->set_CopsRammed(state->get_CopsRammed());
    line->set_CostToState(state->get_CostToState());
    line->set_Heat(state->get_Heat());
    line->set_Infractions(state->get_Infractions());
    line->set_RoadBlocksDodged(state->get_RoadBlocksDodged());
    line->set_SpikeStripsDodged(state->get_SpikeStripsDodged());
}

// Gives the same ten pursuit figures as the packet line above, so a figure added to one usually
// needs adding to the other and to OnUpdate. An entrant whose state is not a pursuit state yields
// null.
std::shared_ptr<Arbitration::Packet> PursuitScoringMethod::FillArbitrationRecord(const std::shared_ptr<EntrantInfo>& entrant) {
    auto state = Results::StateOf<PursuitScoringState>(entrant);
    if (state == nullptr) return nullptr;
    auto record = Results::NewRecord<Arbitration::PursuitPacket>(*entrant, *state);
    // Designated initializers must follow the declaration order of the fields, so these lines
    // cannot be rearranged freely.
    record->WritePursuit({.topSpeed = state->get_TopSpeed(),
                          .longestJumpDuration = state->get_LongestJumpDuration(),
                          .heat = state->get_Heat(),
                          .copsDeployed = state->get_CopsDeployed(),
                          .copsDisabled = state->get_CopsDisabled(),
                          .copsRammed = state->get_CopsRammed(),
                          .costToState = state->get_CostToState(),
                          .infractions = state->get_Infractions(),
                          .roadBlocksDodged = state->get_RoadBlocksDodged(),
                          .spikeStripsDodged = state->get_SpikeStripsDodged()});
    return record;
}

// Returns the accolades of an accepted verdict, or null when the verdict is not accepted for this
// event or names a persona that is not among its entrants. The entrant's state is marked as
// arbitrated on the way.
std::shared_ptr<Oxar::HALVO::ENGINE::DataLayer::Serialization::Event::Accolades> PursuitScoringMethod::Arbitrated(
    const std::shared_ptr<Event>& event, const std::shared_ptr<XmlString>& verdict) {
    Event& running = gamecore::Deref(event.get(), "event");
    std::shared_ptr<xsd2cpp::XSD2CPP::PursuitEventResult> document;
    // The reader fills document through its second argument; its content is used only once
    // VerdictOfEvent has accepted it for the running event.
    if (!Results::VerdictOfEvent(xsd2cpp::XSD2CPP::ReadPursuitEventResult(verdict, document), document, running)) return nullptr;
    if (document->Entrant == nullptr) return document->Accolades;  // nobody to mark
    std::shared_ptr<EntrantInfo> entrant = running.FindEntrantByPersonaId(document->Entrant->PersonaId);
    // An unknown persona withholds the accolades, whereas a verdict with no entrant at all still
    // returns them.
    if (entrant == nullptr) return nullptr;
    // If the entrant holds a state of another class, the mark is skipped but the accolades are
    // still returned.
    if (auto state = gamecore::As<PursuitScoringState>(entrant->get_ScoringState())) state->set_HasArbitrated(true);
    return document->Accolades;
}

}  // namespace GameCore::Scoring
