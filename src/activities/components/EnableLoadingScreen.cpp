/*
 * Guards the engine's loading-screen switch with the ledger: Execute goes on to ApplyOnce only
 * when the ledger call for its direction returns true, while a direct Apply skips that check.
 */
#include "activities/components/EnableLoadingScreen.h"

#include "engine/events/LoadingMonitor.h"

namespace GameCore::Activities::Components {

void EnableLoadingScreen::Execute(const Workflow::ContextPtr&) {
    const gamecore::LedgerKey screen{gamecore::Taken::LoadingScreen};
    if (!Enable) {
        if (!GivesBack(screen)) return;
    } else if (!Took(screen, [] { return std::make_shared<EnableLoadingScreen>(false); })) return;
    ApplyOnce();
}

void EnableLoadingScreen::Apply() { LoadingMonitor::EnableLoadingScreen(Enable); }

}  // namespace GameCore::Activities::Components
