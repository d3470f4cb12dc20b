#pragma once
// GameCore.Math.CoordSys: render-to-simulation conversion of data-record positions and
// headings. Both results are new owned vectors around whatever the engine returns.

#include <memory>

#include "core/ExposedCommonBase.h"
#include "types/Vector3.h"

namespace GameCore::Math {

class CoordSys : public Vornic::ExposedCommonBase {
public:
    GC_CLASS_NAME("GameCore.Math.CoordSys")
    GC_FACADE_WRAPPERS(CoordSys, Vornic::ExposedCommonBase)
    ~CoordSys() override { ReleaseWith(gamecore::engine::GameCore__Math__CoordSys__525); }

    /// The position in simulation coordinates (null crosses as a null pointer).
    static std::shared_ptr<Vector3> RenderToSim(const std::shared_ptr<UMath::Vector3>& vector) {
        return std::make_shared<Vector3>(Vornic::ExposeTag_InitOwned{},
                                         gamecore::engine::GameCore__Math__CoordSys__RenderToSim__526(vector ? vector->Pointer() : nullptr));
    }
    /// RenderToSim with the new vector made in place, for a caller that drops it within one
    /// operation; `vector` is the engine pointer of the position (null crosses as null).
    static Vector3 RenderToSimLocal(void* vector) {
        return Vector3(Vornic::ExposeTag_InitOwned{}, gamecore::engine::GameCore__Math__CoordSys__RenderToSim__526(vector));
    }
    /// The direction of a heading in simulation coordinates.
    static std::shared_ptr<Vector3> Vector3Make(float heading) {
        return std::make_shared<Vector3>(Vornic::ExposeTag_InitOwned{}, gamecore::engine::GameCore__Math__CoordSys__Vector3Make__527(heading));
    }
};

}  // namespace GameCore::Math
