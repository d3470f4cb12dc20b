#pragma once
// Headers the surface rows need, one line per family.
#include "core/Object.h"
