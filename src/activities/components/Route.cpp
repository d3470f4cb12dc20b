#include "activities/components/Route.h"

#include "engine/world/WorldServices.h"
#include "gameplay/Event.h"

namespace GameCore::Activities::Event::Components {

void FlushTraffic::Execute(const Workflow::ContextPtr&) { Traffic::FlushAllTraffic(); }

void CleanupRoute::Execute(const Workflow::ContextPtr&) { RequireEvent()->get_Route().clear(); }

}  // namespace GameCore::Activities::Event::Components
