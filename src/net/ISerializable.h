#pragma once
// Interop.ISerializable: the base of the engine records the module fills and hands back
// (time span, event description, live and final results packets, accolades, time-out
// packet). No data and no operation of its own; its release function only ever sees null
// from the module, after the most-derived class has released.

#include "core/ExposedCommonBase.h"
#include "net/Record.h"

namespace Interop {

class ISerializable : public Vornic::ExposedCommonBase {
public:
    GC_CLASS_NAME("Interop.ISerializable")
    GC_FACADE_WRAPPERS(ISerializable, Vornic::ExposedCommonBase)
    GC_FACADE_RELEASE(ISerializable, Interop__ISerializable___ISerializable__541)
};

}  // namespace Interop
