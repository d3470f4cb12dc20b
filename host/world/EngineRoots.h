#pragma once
// The engine's gameplay root objects: the manager and the repository of event definitions.

#include <cstdint>

#include "world/Objects.h"

namespace gchost {

struct HostInternalManager final : HostObject {
    GCHOST_OBJECT_KIND("GameCore.InternalManager")
    explicit HostInternalManager(int32_t value = 0) : value(value) {}
    int32_t value;
    int readyCalls = 0;
    int cleanupCalls = 0;
};

struct HostEventRepository final : HostObject {
    GCHOST_OBJECT_KIND("GameCore.InternalEventRepository")
    int32_t count = 0;
};

}  // namespace gchost
