#pragma once
// Headers the surface rows need, one line per family.
#include "core/Object.h"
#include "engine/world/Attribute.h"
#include "engine/world/BehaviorContainer.h"
#include "engine/world/BlackBoard.h"
#include "engine/world/GCollectionKey.h"
#include "engine/world/Gameplay.h"
#include "engine/world/IInternalBehaviorOwner.h"
#include "engine/world/InternalCollection.h"
#include "engine/world/InternalInstance.h"
