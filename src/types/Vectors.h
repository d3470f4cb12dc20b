#pragma once
// The engine's vectors and the coordinate conversion, in one include.

#include "types/CoordSys.h"
#include "types/Vector2.h"
#include "types/Vector3.h"
