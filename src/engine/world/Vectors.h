#pragma once
// The engine's vectors and the coordinate conversion, in one include.

#include "engine/world/CoordSys.h"
#include "engine/world/Vector2.h"
#include "engine/world/Vector3.h"
