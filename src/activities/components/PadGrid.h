#pragma once
// Fills the free places of an offline event's starting grid with artificial drivers, then
// numbers the grid. The event names some drivers outright; the rest are drawn at random,
// without repeats, from one pool of drivers. For each driver one of its vehicles is chosen
// whose racing tier lies within the event's bounds, preferring one whose performance
// rating is close to the local player's car.

#include <cstdint>
#include <memory>
#include <vector>

#include "activities/components/Component.h"
#include "activities/components/RandomSource.h"

namespace GameCore::Activities::Event::Components {

/// In order: nothing at all unless the event runs offline; the engine's numbering of offline
/// drivers restarts; the named drivers are added in array order (a key listed twice is added
/// twice); wanted minus the number of named drivers are drawn; every entrant, in list
/// order, gets the grid index 1, 2, ... N. The grid never grows beyond the event's maximum:
/// once full, every further driver is passed over. A driver without a vehicle in the tier
/// range, or one the engine makes no opponent of, is passed over too.
///
/// Draws: picking a drawn driver takes one draw for its start in the pool (none from an
/// empty pool); choosing a vehicle takes one draw when it gives one. When fewer drivers are
/// drawn than wanted, the grid is full or no driver outside those already used has an
/// allowed vehicle, so a second round for the shortfall could add nobody and is not made.
class PadGrid : public Component {
public:
    GC_CLASS_NAME("GameCore.Activities.Event.Components.PadGrid")
    // Attributes of the event's record.
    static constexpr uint32_t kWanted = 0x8e4646d7;        // signed 16-bit: artificial drivers wanted, named and drawn
    static constexpr uint32_t kNamedDrivers = 0x5839fa1a;  // array of driver record keys
    // The pool of drivers drawn from, and its array of driver record keys.
    static constexpr uint32_t kDriverPool = 0x06e6f9f0;
    static constexpr uint32_t kPoolDrivers = 0x916e0e78;
    // A driver record's vehicle names are Attrib::Gen::gameplay::kVehicles.
    // The closeness rules of the vehicle choice.
    static constexpr float kMaxRatio = 0.17f;
    static constexpr float kMaxRatioDifference = 200.0f;
    static constexpr float kCloseDifference = 70.0f;

    /// Draws from a generator seeded from the clock.
    explicit PadGrid(const std::shared_ptr<GameCore::Event>& event);
    /// Draws from the given source (null is the argument-null error).
    PadGrid(const std::shared_ptr<GameCore::Event>& event, std::shared_ptr<gamecore::components::RandomSource> random);

    void Execute(const GameCore::Workflow::ContextPtr& context) override;

    /// Whether a vehicle rated `rating` is close to the player's car rated `human`.
    static bool IsClose(float human, float rating);

private:
    /// Makes the driver's opponent and the event's entrant of it; the key joins the used keys
    /// either way. False when the engine made no opponent.
    bool AddOpponent(GameCore::Event& event, std::vector<uint32_t>& used, uint32_t driverKey, int32_t vehicleIndex);
    /// Up to `count` drawn drivers; the number added.
    int32_t AddRandomOpponents(GameCore::Event& event, std::vector<uint32_t>& used, int32_t count);
    /// A pool driver outside the used keys with an allowed vehicle, tried in circular order
    /// from a random start; false when there is none.
    bool PickDriver(GameCore::Event& event, const std::vector<uint32_t>& used, uint32_t& driverKey, int32_t& vehicleIndex);
    /// The driver's vehicle index: drawn among the close vehicles in the tier range, else among
    /// all in range; -1 when none is in range.
    int32_t PickVehicle(GameCore::Event& event, uint32_t driverKey);
    /// The rating of the first local player's car among the entrants; 0.0 without one.
    float GetLocalHumanPerformanceRating(GameCore::Event& event);

    std::shared_ptr<gamecore::components::RandomSource> Random;
};

}  // namespace GameCore::Activities::Event::Components
