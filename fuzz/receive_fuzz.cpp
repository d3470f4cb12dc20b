// Gameplay records from other players: the input is cut into records (a length byte, then
// that many bytes), queued at the host and received and dispatched by the module.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "bus/Messenger.h"
#include "runtime/Module.h"
#include "runtime/Runtime.h"
#include "surface/ModuleState.h"
#include "surface/Registration.h"
#include "world/World.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static auto module = [] {
        auto loaded = gchost::Module::FromExport(&__VornicInitializeAndRegisterDll);
        loaded->Start({});
        return loaded;
    }();
    gchost::NetState& net = gchost::TheWorld().net;
    net.incoming.clear();
    gchost::TheConsole().Clear();
    size_t at = 0;
    while (at < size) {
        size_t length = data[at++];
        // A few longer records too: the length byte times five when its top bit is set.
        if (length & 0x80) length = (length & 0x7F) * 5;
        if (length > size - at) length = size - at;
        net.incoming.emplace_back(data + at, data + at + length);
        at += length;
    }
    GameCore::Messenger::Receive();
    GameCore::Messenger::Dispatch();
    return 0;
}
