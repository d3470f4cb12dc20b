#pragma once
// Drivers joining and leaving the session from a scenario's script, as the engine would
// report them to the module's opponent registry (GameCore.OpponentManager):
//
//   { "frame": 5,  "join": "remoteHuman", "personaId": 9, "name": "Rival" }
//   { "frame": 6,  "join": "localHuman",  "personaId": 7, "name": "Me" }
//   { "frame": 8,  "join": "ai", "driver": "drivers.razor", "vehicleIndex": 1, "car": 2 }
//   { "frame": 90, "leave": 9 }
//
// A human who joins becomes an engine driver with a car, handed at once to the registry
// (AddLocalHumanOpponent or AddRemoteHumanOpponent). An artificial driver is asked of the
// registry (AddArtificialOpponent with the driver's record key and the index into its
// vehicles), which has the engine create it. A driver who leaves (named by persona id) is
// marked disconnected, leaves the engine's list and is taken out of the registry
// (RemoveById). Every join and leave is noted on the session's roster. A driver who joins
// with a "car" (the world id of a car of the moving world) drives that car.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "world/Gameplay.h"

namespace gchost {

class Module;

struct OpponentAction {
    bool leave = false;
    OpponentKind kind = OpponentKind::RemoteHuman;  // of a join
    int64_t personaId = 0;                          // the human who joins, or the driver who leaves
    std::string name;                               // of a human who joins
    uint32_t status = 0;                            // of a human who joins: its GameCore.OpponentStatus bits
    uint32_t driver = 0;                            // the record key of an artificial driver
    int32_t vehicleIndex = 0;
    int32_t car = 0;                                // the world id of the car the driver drives; 0 for its own
};

namespace scenario {
class Fields;
}
/// A human driver's "name", which the driver needs: a module text, not empty.
std::string ReadDriverName(const scenario::Fields& fields);
/// The name the engine gives the artificial driver of that record as it joins (the text of the
/// record's name hash, 0x25afe084, else "AI " and the hash).
std::string JoiningArtificialName(uint32_t driverKey);

/// Whether a script action is a join or a leave.
bool IsOpponentAction(const nlohmann::json& item);
/// Every key a join or a leave takes.
std::vector<std::string_view> OpponentActionKeys();
/// Reads a join or a leave; a malformed one is a ScenarioError naming `where`.
OpponentAction ReadOpponentAction(const nlohmann::json& item, const std::string& where);
/// Carries it out. A second local player, a leave of a persona that is not in the session
/// and a script run without the module's registry are errors that end the run.
void RunOpponentAction(const Module& module, const OpponentAction& action);

}  // namespace gchost
