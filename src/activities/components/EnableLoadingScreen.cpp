#include "activities/components/EnableLoadingScreen.h"

#include "engine/events/LoadingMonitor.h"

namespace GameCore::Activities::Components {

void EnableLoadingScreen::Apply() { LoadingMonitor::EnableLoadingScreen(Enable); }

}  // namespace GameCore::Activities::Components
