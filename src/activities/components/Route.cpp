/*
 * Builds the event's route from its layout, empties it again at tear-down, and flushes traffic.
 * PlaceRoute only appends, so running it twice without CleanupRoute between lists the points
 * twice.
 */
#include "activities/components/Route.h"

#include "activities/components/Records.h"
#include "core/EngineCounts.h"
#include "engine/world/AttributeReader.h"
#include "engine/world/WorldServices.h"
#include "gameplay/Event.h"
#include "gameplay/RoutePoint.h"

namespace GameCore::Activities::Event::Components {

void PlaceRoute::Execute(const Workflow::ContextPtr&) {
    std::shared_ptr<GameCore::Event> event = RequireEvent();
    Data::Collection& layout = gamecore::components::LayoutOf(*event);
    auto append = [&](uint32_t key) { event->AddRoutePoint(std::make_shared<RoutePoint>(std::make_shared<Data::Collection>(key))); };
    // The count is read once and bounded before the loop, so a bad length cannot drive it.
    const uint32_t checkpoints = gamecore::BoundedCount(gamecore::attrib::ReadLength(layout.GetInternalCollection(), kCheckpoints), "checkpoints");
    for (uint32_t i = 0; i < checkpoints; ++i) append(gamecore::components::ReadKey(layout, kCheckpoints, i));
    // With two checkpoints the finish line lands at index 2 of a route that was empty.
    append(gamecore::components::ReadKey(layout, kFinishLine));
}

void FlushTraffic::Execute(const Workflow::ContextPtr&) { Traffic::FlushAllTraffic(); }

void CleanupRoute::Apply() { RequireEvent()->get_Route().clear(); }

}  // namespace GameCore::Activities::Event::Components
