#pragma once
// The two engine records the vehicle and the tracker list receive as arguments: the vehicle
// line of a final result and the HUD tracker marker. Only their identity is needed here
// (they cross as their engine pointers); their fields belong to the result and HUD
// families, which extend these classes.

#include "core/ExposedCommonBase.h"

namespace Interop {

class VehicleInfo : public Vornic::ExposedCommonBase {
public:
    GC_CLASS_NAME("Interop.VehicleInfo")
    GC_FACADE_WRAPPERS(VehicleInfo, Vornic::ExposedCommonBase)
};

class TrackerEntity : public Vornic::ExposedCommonBase {
public:
    GC_CLASS_NAME("Interop.TrackerEntity")
    GC_FACADE_WRAPPERS(TrackerEntity, Vornic::ExposedCommonBase)
};

}  // namespace Interop
