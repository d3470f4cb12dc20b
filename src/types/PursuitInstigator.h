#pragma once
// PursuitInstigator: bit flags of what caused a pursuit request.

#include <cstdint>

enum class PursuitInstigator : int32_t {
    kInstigator_Force = 0x1,
    kInstigator_Collision = 0x2,
    kInstigator_Trespass = 0x4,
};

namespace gamecore::surface {
template <typename E>
struct EnumName;
template <>
struct EnumName<PursuitInstigator> {
    static constexpr const char kFullName[] = "PursuitInstigator";
};
}  // namespace gamecore::surface
