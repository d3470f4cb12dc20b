#pragma once
// PursuitInstigator: what set off a pursuit request (bit flags).

#include <cstdint>

#include "core/EnumName.h"

enum class PursuitInstigator : int32_t {
    kInstigator_Force = 0x1,
    kInstigator_Collision = 0x2,
    kInstigator_Trespass = 0x4,
};

GC_ENUM_NAMES(PursuitInstigator, "PursuitInstigator", kInstigator_Force, kInstigator_Collision, kInstigator_Trespass)
