#pragma once
// The engine's callbacks of packet requests: the module wraps the engine's own object,
// hands it one packet through Respond and keeps no hold on it. Nothing in the module owns
// a callback, so their release functions are never called by it.

#include <memory>

#include "net/ISerializable.h"
#include "net/Record.h"

namespace Interop {

class ICallback : public Vornic::ExposedCommonBase {
public:
    GC_CLASS_NAME("Interop.ICallback")
    GC_FACADE_WRAPPERS(ICallback, Vornic::ExposedCommonBase)
    GC_FACADE_RELEASE(ICallback, Interop__ICallback__810)

    /// Hands a packet to the engine; a null packet goes as a null pointer.
    void Respond(std::shared_ptr<ISerializable> packet) {
        gamecore::Forward<void>(gamecore::engine::Interop__ICallback__Respond__811, Pointer(), packet);
    }
};

class LivePacketRequester : public Vornic::ExposedCommonBase {
public:
    GC_CLASS_NAME("Interop.LivePacketRequester")
    GC_FACADE_WRAPPERS(LivePacketRequester, Vornic::ExposedCommonBase)
    GC_FACADE_RELEASE(LivePacketRequester, Interop__LivePacketRequester__808)

    void Respond(std::shared_ptr<ISerializable> packet) {
        gamecore::Forward<void>(gamecore::engine::Interop__LivePacketRequester__Respond__809, Pointer(), packet);
    }
};

}  // namespace Interop
