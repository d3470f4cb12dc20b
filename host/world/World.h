#pragma once
// The simulated world behind the engine functions. One per host process; tests reset it
// between cases.

#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "world/AttributeDatabase.h"
#include "world/Instances.h"
#include "world/MovingWorld.h"
#include "world/Objects.h"
#include "world/Services.h"

namespace gchost {

/// Gameplay records between this machine and the others.
struct NetState {
    std::vector<std::vector<uint8_t>> sent;       // every record the module sent, in order
    std::deque<std::vector<uint8_t>> incoming;    // records waiting for the module's fetch
    std::function<void(const std::vector<uint8_t>&)> onSend;  // the peer link, when there is one
    int roamingConnects = 0;
    int roamingDisconnects = 0;
    int crossedFinish = 0;
    int32_t lastFetchCapacity = 0;
    int droppedOnFetch = 0;  // records that did not fit the module's buffer, or were empty
};

struct World {
    Objects objects;
    uint32_t gameplayPort = 0x47504C59;  // "GPLY"; the same on every machine
    NetState net;
    void* zeroVector3 = nullptr;  // the engine's zero constants, made on first use
    void* zeroVector2 = nullptr;
    // The attribute database, the placed instances and the engine services.
    AttributeDatabase attributes;
    InstanceState instances;
    ServicesState services;
    std::vector<void*> pendingLoads;                                // collections loading asynchronously
    std::vector<std::unique_ptr<HostAttribute>> attributeGraveyard;  // removed attributes' storage
    MovingWorld moving;  // vehicles, layouts, streaming, trigger volumes, traffic, props, trackers
};

World& TheWorld();
/// A fresh world, an empty journal and console, and zeroed notices.
void ResetWorld();

}  // namespace gchost
