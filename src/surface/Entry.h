#pragma once
// GameCore.Entry: the start-up method the module entry calls, and the readers of the two
// trigger messages that the activator runs for records from other players.

#include <cstdint>
#include <string>
#include <vector>

#include "core/BinaryReader.h"
#include "core/Object.h"

namespace GameCore {

class Entry {
public:
    static constexpr const char kFullName[] = "GameCore.Entry";
    /// Traces "Scripting Initialized!" and registers the activatable classes. Returns 0.
    static int32_t Initialize(const std::vector<std::string>& arguments);

    /// Reads the trigger key (UInt32), then the persona id (Int64), and builds an
    /// OnTriggerEnter (respectively OnTriggerExit). A reader is required.
    static gamecore::ObjectPtr ReadOnTriggerEnter(gamecore::BinaryReader* reader);
    static gamecore::ObjectPtr ReadOnTriggerExit(gamecore::BinaryReader* reader);
};

}  // namespace GameCore
