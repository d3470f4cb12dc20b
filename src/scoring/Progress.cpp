/*
 * Turns engine readings into figures that scoring can store and rank. An update first collects the
 * car with ReadCar and goes on only if that succeeds; distances and speeds then pass through the
 * helpers that bound them or replace values that are not finite.
 */
#include "scoring/Progress.h"

#include <cmath>

#include "core/Errors.h"
#include "core/Trace.h"
#include "engine/world/TrackLayout.h"
#include "gameplay/Opponent.h"
#include "gameplay/RoutingState.h"
#include "gameplay/ScoringState.h"

namespace GameCore::Scoring::Progress {

void FinishRouting(EntrantInfo& entrant) {
    gamecore::Trace("CS: {0} has finished routing.", entrant.ToString());
    // The trace above is written for remote entrants too; only the finish reason is limited to
    // local ones.
    if (gamecore::As<Opponents::LocalOpponent>(entrant.get_Opponent()) == nullptr) return;
    gamecore::Deref(entrant.get_ScoringState().get(), "scoring state (not prepared)").set_FinishReason(FinishReason::kReason_CrossedFinish);
}

bool ReadCar(EntrantInfo& entrant, const char* operation, Car& car) {
    // Car is filled as far as possible even on failure, so its pointers may be used only after a
    // true result.
    car.opponent = entrant.get_Opponent();
    if (car.opponent != nullptr) {
        car.vehicle = car.opponent->get_Vehicle();
        car.driver = car.opponent->get_InternalOpponent();
    }
    if (car.vehicle != nullptr && car.driver != nullptr) return true;
    gamecore::Trace("{0}: entrant {1} has no car; its figures are not updated", operation,
                    car.opponent != nullptr ? car.opponent->ToString() : std::string("(no driver)"));
    return false;
}

float LapDistance(Event& event, EntrantInfo& entrant, const std::shared_ptr<Vehicle>& vehicle, int32_t lap) {
    TrackLayout& layout = gamecore::Deref(event.get_TrackLayout().get(), "the event's track layout");
    const std::shared_ptr<RoutingState>& routing = entrant.get_RoutingState();
    float d = layout.GetLapStartToVehicleDistance(vehicle);
    const float c = layout.GetLapStartToCheckpointDistance(routing != nullptr ? routing->get_NextIndex() : 0);
    // With a lap of 1000 and the next checkpoint at 200, a car at 950 becomes -50, which
    // FractionOf then counts as 0; a car at 150 stays 150.
    if (d > c) d -= layout.GetLapLength(lap);
    return d;
}

const char kSpeedFigure[] = "GameCore.Vehicle.GetSpeed";
const char kAirborneFigure[] = "GameCore.Vehicle.GetCurrentAirborneTime";
const char kHeatFigure[] = "GameCore.Cops.GetPursuitHeat";

float Finite(float answer, const char* figure) {
    if (std::isfinite(answer)) return answer;
    gamecore::TraceOnce(figure, "CS: the engine answered {0} for {1}; 0 is taken, here and for any later answer that is not a finite number",
                        answer, figure);
    return 0.0f;
}

float FractionOf(float distance, float courseLength, float cap) {
    // A NaN distance fails this comparison and so counts as 0 too.
    const float d = distance > 0.0f ? distance : 0.0f;
    const float f = d / courseLength;
    // 0 / 0 arrives here, while 5 / 0 is infinite and reaches the cap through the last line. With
    // a cap of 1, 500 / 2000 gives 0.25 and 2500 / 2000 gives 1.
    if (std::isnan(f)) return cap;
    if (f < 0.0f) return 0.0f;  // a course whose length the engine gives below 0
    return f < cap ? f : cap;
}

}  // namespace GameCore::Scoring::Progress
