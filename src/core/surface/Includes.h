#pragma once
// Headers the surface rows need, one line per family.
#include "core/Object.h"
#include "engine/events/InternalEventRepository.h"
#include "engine/events/InternalManager.h"
#include "engine/world/Simulation.h"
#include "workflow/Engine.h"
