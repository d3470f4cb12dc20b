#pragma once
// System.EventArgs: the base of the arguments that events hand their handlers. Events that
// carry nothing pass the one shared empty instance.

#include <memory>

#include "core/Object.h"

namespace gamecore {

class EventArgs : public Object {
public:
    GC_CLASS_NAME("System.EventArgs")

    /// The shared arguments of an event that carries nothing.
    static const std::shared_ptr<EventArgs>& Empty() {
        static const std::shared_ptr<EventArgs> empty = std::make_shared<EventArgs>();
        return empty;
    }
};

}  // namespace gamecore
