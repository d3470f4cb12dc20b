/*
 * Fills an offline event with artificial opponents and then numbers all entrants. Execute adds the
 * named drivers first and then draws the rest from the pool, and both ways go through PickVehicle
 * and AddOpponent. The list of used keys is local to one run and links the two phases, so a draw
 * skips drivers already tried. Random choices come from one shared source, so their order decides
 * which grid a given seed produces.
 */
#include "activities/components/PadGrid.h"

#include <algorithm>
#include <cmath>

#include "activities/components/Records.h"
#include "core/EngineCounts.h"
#include "core/Trace.h"
#include "engine/events/InternalOpponentManager.h"
#include "engine/world/AttributeReader.h"
#include "engine/world/Vehicle.h"
#include "gameplay/EntrantInfo.h"
#include "gameplay/Event.h"
#include "gameplay/Opponent.h"
#include "gameplay/OpponentManager.h"

namespace GameCore::Activities::Event::Components {

using gamecore::components::AttributesOf;
using gamecore::components::ReadKey;

PadGrid::PadGrid(const std::shared_ptr<GameCore::Event>& event)
    : PadGrid(event, std::make_shared<gamecore::components::SeededRandom>(gamecore::components::SeededRandom::ClockSeed())) {}

PadGrid::PadGrid(const std::shared_ptr<GameCore::Event>& event, std::shared_ptr<gamecore::components::RandomSource> random)
    : Component(event), Random(std::move(random)) {
    // The check reads the member, because the parameter has already been moved from.
    if (Random == nullptr) gamecore::Throw<gamecore::ArgumentNullError>("PadGrid: random source");
}

// Two rules, either is enough. Human 500 against 580: difference 80, ratio 0.16, close by the
// first. Human 300 against 365: ratio about 0.22 fails, but 65 is below 70, so close by the
// second. Human 1300 against 1500: ratio about 0.15 passes, but 200 is not below 200, so not
// close.
bool PadGrid::IsClose(float human, float rating) {
    const float difference = std::fabs(human - rating);
    const float ratio = difference / human;  // not a number, or infinite, for a rating of 0: the first rule fails
    return (ratio <= kMaxRatio && difference < kMaxRatioDifference) || difference < kCloseDifference;
}

void PadGrid::Execute(const Workflow::ContextPtr&) {
    std::shared_ptr<GameCore::Event> event = RequireEvent();
    if (event->get_ConnectionSupport() != ConnectionSupport::kConnectionOffline) return;
    InternalOpponentManager::ResetNextOfflineId();

    Data::Collection& record = AttributesOf(*event);
    const int32_t wanted = gamecore::attrib::ReadValue<int16_t>(record.GetInternalCollection(), kWanted);
    const uint32_t named = gamecore::BoundedCount(gamecore::attrib::ReadLength(record.GetInternalCollection(), kNamedDrivers), "named drivers");
    std::vector<uint32_t> used;
    for (uint32_t i = 0; i < named; ++i) {
        // A negative maximum is raised to 0 before the cast; as an unsigned size it would
        // otherwise become a huge limit. The count is read afresh on each pass because AddOpponent
        // changes it.
        if (event->get_EntrantCount() >= static_cast<size_t>(std::max(event->get_MaxEntrants(), 0))) continue;
        const uint32_t key = ReadKey(record, kNamedDrivers, i);
        const int32_t vehicle = PickVehicle(*event, key);
        if (vehicle != -1) AddOpponent(*event, used, key, vehicle);
    }
    // The whole length of the named list is subtracted, including drivers that were passed over: 5
    // wanted with 2 named gives 3 draws even if neither named driver got in. A result of zero or
    // less draws nobody.
    AddRandomOpponents(*event, used, wanted - static_cast<int32_t>(named));  // at least -32768 - 65536: no overflow

    // Numbering waits until the last driver is added, so it covers the entrants already present as
    // well as the new ones and leaves no gaps.
    int32_t gridIndex = 1;
    const EntrantList entrants = event->get_Entrants();
    for (const std::shared_ptr<EntrantInfo>& entrant : entrants) entrant->get_Opponent()->set_GridIndex(gridIndex++);
}

bool PadGrid::AddOpponent(GameCore::Event& event, std::vector<uint32_t>& used, uint32_t driverKey, int32_t vehicleIndex) {
    std::shared_ptr<Opponent> opponent = gamecore::components::OpponentsOf(event)->AddArtificialOpponent(driverKey, vehicleIndex);
    used.push_back(driverKey);  // a driver the engine refused is not tried again
    if (opponent == nullptr) {
        gamecore::Trace("CS: no artificial opponent from driver 0x{0:x8} with vehicle {1}; its grid place stays free", driverKey, vehicleIndex);
        return false;
    }
    event.AddEntrant(opponent);
    return true;
}

int32_t PadGrid::AddRandomOpponents(GameCore::Event& event, std::vector<uint32_t>& used, int32_t count) {
    int32_t added = 0;
    // A failed attempt uses up one of the count too. The key and vehicle are read only after
    // PickDriver returns true, as it leaves them untouched otherwise.
    for (int32_t attempt = 0; attempt < count; ++attempt) {
        if (event.get_EntrantCount() >= static_cast<size_t>(std::max(event.get_MaxEntrants(), 0))) continue;
        uint32_t key = 0;
        int32_t vehicle = -1;
        if (PickDriver(event, used, key, vehicle) && AddOpponent(event, used, key, vehicle)) ++added;
    }
    return added;
}

bool PadGrid::PickDriver(GameCore::Event& event, const std::vector<uint32_t>& used, uint32_t& driverKey, int32_t& vehicleIndex) {
    Data::Collection pool(kDriverPool);
    const uint32_t size = gamecore::BoundedCount(gamecore::attrib::ReadLength(pool.GetInternalCollection(), kPoolDrivers), "pool drivers");
    if (size == 0) return false;
    const auto start = static_cast<uint32_t>(Random->Next(static_cast<int32_t>(size)));
    // Walks the whole pool once, wrapping at its end: with size 5 and start 3 the order is 3, 4,
    // 0, 1, 2.
    for (uint32_t t = 0; t < size; ++t) {
        const uint32_t candidate = Data::Collection(ReadKey(pool, kPoolDrivers, (start + t) % size)).GetCollection();
        // Used drivers are skipped before PickVehicle, so they cost no draw from the random
        // source.
        if (std::find(used.begin(), used.end(), candidate) != used.end()) continue;
        const int32_t vehicle = PickVehicle(event, candidate);
        if (vehicle != -1) {
            driverKey = candidate;
            vehicleIndex = vehicle;
            return true;
        }
    }
    return false;
}

int32_t PadGrid::PickVehicle(GameCore::Event& event, uint32_t driverKey) {
    const float human = GetLocalHumanPerformanceRating(event);
    Data::Collection driver(driverKey);
    const uint32_t vehicles =
        gamecore::BoundedCount(gamecore::attrib::ReadLength(driver.GetInternalCollection(), Attrib::Gen::gameplay::kVehicles), "driver vehicles");
    // Both tier bounds are inclusive.
    const uint32_t lowest = event.get_MinTier();
    const uint32_t highest = event.get_MaxTier();
    std::vector<int32_t> close;
    std::vector<int32_t> allowed;
    for (uint32_t j = 0; j < vehicles; ++j) {
        const gamecore::NullableString name(driver.GetVehicle(static_cast<int32_t>(j)));
        const float rating = Vehicle::GetPerformanceRating(name);
        const uint32_t tier = Vehicle::GetRacingTier(name);
        if (tier < lowest || tier > highest) continue;
        // The index stored is the position in the driver's own vehicle array, the same numbering
        // that AddOpponent passes on.
        allowed.push_back(static_cast<int32_t>(j));
        if (IsClose(human, rating)) close.push_back(static_cast<int32_t>(j));
    }
    // Close vehicles are a subset of the allowed ones, so the tier bounds hold for either list.
    // The empty case returns before the draw, which needs at least one element to choose from.
    const std::vector<int32_t>& choice = !close.empty() ? close : allowed;
    if (choice.empty()) return -1;
    return choice[static_cast<size_t>(Random->Next(static_cast<int32_t>(choice.size())))];
}

float PadGrid::GetLocalHumanPerformanceRating(GameCore::Event& event) {
    const EntrantList entrants = event.get_Entrants();  // a copy: the car's rating is the engine's answer
    for (const std::shared_ptr<EntrantInfo>& entrant : entrants) {
        if (gamecore::As<Opponents::LocalHumanOpponent>(entrant->get_Opponent()) == nullptr) continue;
        std::shared_ptr<Vehicle> car = entrant->get_Opponent()->get_Vehicle();
        return gamecore::Deref(car.get(), "the local player's car").GetPerformanceRating();
    }
    // With 0 as the human rating, only vehicles rated below 70 count as close; if there are none,
    // the choice falls back to every vehicle in the tier range.
    return 0.0f;
}

}  // namespace GameCore::Activities::Event::Components
