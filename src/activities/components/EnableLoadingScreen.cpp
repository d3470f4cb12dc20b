#include "activities/components/EnableLoadingScreen.h"

#include "engine/events/LoadingMonitor.h"

namespace GameCore::Activities::Components {

void EnableLoadingScreen::Execute(const Workflow::ContextPtr&) { LoadingMonitor::EnableLoadingScreen(Enable); }

}  // namespace GameCore::Activities::Components
