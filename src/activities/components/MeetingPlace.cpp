/*
 * Sets up an event that has no starting grid, using positions stored in data records. One step
 * turns the layout's locators into a warp per entrant and collects them in Warps; the other resets
 * the camera bounds and may assign a cylinder. The grid indices have to be set before the warps
 * are created, since they choose the locators.
 */
#include "activities/components/MeetingPlace.h"

#include "activities/components/Records.h"
#include "engine/world/AttributeReader.h"
#include "engine/world/Cameras.h"
#include "gameplay/EntrantInfo.h"
#include "gameplay/Event.h"
#include "gameplay/Opponent.h"

namespace GameCore::Activities::Event::Components {

void PlaceAtLocators::CreateWarps() {
    std::shared_ptr<GameCore::Event> event = RequireEvent();
    Data::Collection& layout = gamecore::components::LayoutOf(*event);
    const EntrantList entrants = event->get_Entrants();  // a copy: the host may dispose the event from inside a read
    for (const std::shared_ptr<EntrantInfo>& entrant : entrants) {
        auto warp = GameCore::Activities::Components::WarpTo::CreateDefault();
        const uint32_t locators = gamecore::attrib::ReadLength(layout.GetInternalCollection(), kLocators);
        if (locators == 0) continue;
        const std::shared_ptr<Opponent>& opponent = entrant->get_Opponent();
        // With 4 locators, grid indices 1, 2, 3, 4 give locators 1, 2, 3, 0, and index 5 shares
        // locator 1. The cast keeps a negative index in range: -1 becomes 4294967295, which gives
        // 3.
        const uint32_t locator = static_cast<uint32_t>(opponent->get_GridIndex()) % locators;
        gamecore::components::Place place = gamecore::components::ReadPlace(gamecore::components::ReadKey(layout, kLocators, locator));
        warp->set_Position(place.position);
        warp->set_Direction(place.direction);
        warp->set_Vehicle(opponent->get_Vehicle());
        Warps.push_back(std::move(warp));
    }
}

void SetCameraBounds::Apply() {
    // Clearing comes before the test, so switching off is just this call.
    Cameras::ClearAllBounds();
    if (!Enable) return;
    std::shared_ptr<GameCore::Event> event = RequireEvent();
    Data::Collection bounds(gamecore::components::ReadKey(gamecore::components::AttributesOf(*event), kBounds));
    std::shared_ptr<Math::Vector3> position = gamecore::components::ReadStoredPosition(bounds);
    const float x = position->get_x();
    const float y = position->get_y();
    const float z = position->get_z();
    const float first = gamecore::attrib::ReadSingle(bounds.GetInternalCollection(), kFirstMeasure);
    const float second = gamecore::attrib::ReadSingle(bounds.GetInternalCollection(), kSecondMeasure);
    Cameras::AssignCylinderBounds(x, y, z, first, second);
}

}  // namespace GameCore::Activities::Event::Components
