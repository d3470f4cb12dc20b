#pragma once
// What route, pursuit and team-escape scoring share in an entrant's update: the entrant's
// car as the update reads it, the distance along the lap from the track layout, the
// fraction of the course that distance makes, and the records kept over the updates.

#include <cstdint>
#include <memory>

#include "engine/events/InternalOpponent.h"
#include "engine/world/Vehicle.h"
#include "gameplay/EntrantInfo.h"
#include "gameplay/Event.h"

namespace GameCore::Scoring::Progress {

/// The entrant's driver, its car and its engine-side driver.
struct Car {
    std::shared_ptr<Opponent> opponent;
    std::shared_ptr<Vehicle> vehicle;
    std::shared_ptr<InternalOpponent> driver;
};

/// The end of the entrant's route in route and team-escape scoring: the trace line for
/// every entrant, and kReason_CrossedFinish (raised as every assignment is) for an entrant
/// driven on this machine; another player's copy takes its reason from that player.
void FinishRouting(EntrantInfo& entrant);

/// The entrant's car; false, with one trace line naming the operation and the entrant,
/// when the entrant has no driver or the driver has no car: that update is skipped.
bool ReadCar(EntrantInfo& entrant, const char* operation, Car& car);

/// The distance along the lap from the lap start to the car, less the length of lap `lap`
/// when it lies beyond the checkpoint the entrant heads for (the car waits behind the start
/// line at the far end of a lap it has not begun). Before its routing has begun the entrant
/// heads for the lap start.
float LapDistance(Event& event, EntrantInfo& entrant, const std::shared_ptr<Vehicle>& vehicle, int32_t lap);

/// distance / course length, within [0, cap]: a distance below 0 counts as 0, and a
/// quotient that is not a number (a course of length 0, a distance that is not finite)
/// gives the cap, so that ranking never sees a NaN.
float FractionOf(float distance, float courseLength, float cap);

/// An engine figure that goes on to the game server: one that is not finite (an infinite
/// speed, a NaN) is taken as 0, and the first such answer for the figure is traced. A
/// figure is named by one of these texts (their addresses tell the figures apart).
float Finite(float answer, const char* figure);
extern const char kSpeedFigure[];
extern const char kAirborneFigure[];
extern const char kHeatFigure[];

/// Keeps the highest speed and the longest airborne time seen at an update. A value that
/// is equal or does not compare leaves the record as it was; one that is not finite counts
/// as 0.
template <typename State>
void KeepSpeedAndJump(State& state, Vehicle& vehicle) {
    const float speed = Finite(vehicle.GetSpeed(), kSpeedFigure);
    if (speed > state.get_TopSpeed()) state.set_TopSpeed(speed);
    const float airborne = Finite(vehicle.GetCurrentAirborneTime(), kAirborneFigure);
    if (airborne > state.get_LongestJumpDuration()) state.set_LongestJumpDuration(airborne);
}

/// Keeps the highest count of opponents collided with; a count that falls is not taken.
template <typename State>
void KeepCollisions(State& state, InternalOpponent& driver) {
    const int32_t collided = driver.GetNumOpponentsCollidedWith();
    if (collided > state.get_NumberOfCollisions()) state.set_NumberOfCollisions(collided);
}

}  // namespace GameCore::Scoring::Progress
