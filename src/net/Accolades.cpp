#include "net/Accolades.h"

#include "core/Format.h"

namespace Interop {

std::string RewardLineName(std::string_view rewardTypeName, RewardLine line) {
    if (rewardTypeName == "None") return {};
    const std::string name(rewardTypeName);
    return gamecore::Format(line == RewardLine::kReputation ? "REWARD_TYPE_{0}_REP" : "REWARD_TYPE_{0}_TOKEN", name);
}

const char* RewardLineType(RewardLine line) { return line == RewardLine::kReputation ? "rep" : "tokens"; }

}  // namespace Interop
