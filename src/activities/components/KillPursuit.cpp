/*
 * Forwards one workflow step to the engine's cop interface, ignoring the context.
 */
#include "activities/components/KillPursuit.h"

#include "engine/world/Cops.h"

namespace GameCore::Activities::Components {

void KillPursuit::Execute(const GameCore::Workflow::ContextPtr&) { GameCore::Cops::KillPursuit(); }

}  // namespace GameCore::Activities::Components
