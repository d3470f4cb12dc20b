#include "activities/components/EnableLoadingScreen.h"

#include "engine/events/LoadingMonitor.h"

namespace GameCore::Activities::Components {

void EnableLoadingScreen::Execute(const Workflow::ContextPtr&) {
    const gamecore::LedgerKey screen{gamecore::Taken::LoadingScreen};
    if (Enable) Took(screen, [] { return std::make_shared<EnableLoadingScreen>(false); });
    else GaveBack(screen);
    ApplyOnce();
}

void EnableLoadingScreen::Apply() { LoadingMonitor::EnableLoadingScreen(Enable); }

}  // namespace GameCore::Activities::Components
