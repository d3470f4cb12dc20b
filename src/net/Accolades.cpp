/*
 * Turns a verdict's plain values into the engine's accolades record. FillAccolades writes the
 * totals, then takes the name and type of each reward line from RewardLineName and RewardLineType.
 * An absent optional block leaves its fields in the record untouched.
 */
#include "net/Accolades.h"

#include "core/Format.h"

namespace Interop {

std::string RewardLineName(std::string_view rewardTypeName, RewardLine line) {
    if (rewardTypeName == "None") return {};
    const std::string name(rewardTypeName);
    return gamecore::Format(line == RewardLine::kReputation ? "REWARD_TYPE_{0}_REP" : "REWARD_TYPE_{0}_TOKEN", name);
}

void FillAccolades(Accolades& record, const AccoladesValues& values) {
    if (values.finalRewards) {
        record.set_Reputation(values.finalRewards->rep);
        record.set_Tokens(values.finalRewards->tokens);
    }
    if (values.originalRewards) {
        record.set_OriginalReputation(values.originalRewards->rep);
        record.set_OriginalTokens(values.originalRewards->tokens);
    }
    record.set_HasLeveledUp(values.hasLeveledUp);
    if (values.luckyDraw) {
        record.SetLuckyDrawCardSet(values.luckyDraw->cardSet ? values.luckyDraw->cardSet : gamecore::NullableString(std::string()));
        record.set_LuckyDrawCardCount(values.luckyDraw->cardCount);
        record.set_LuckyDrawDrawCount(values.luckyDraw->drawsAllowed);
        record.set_LuckyBoxWon(values.luckyDraw->drawsAllowed > 0);
    }
    for (const AccoladesValues::Item& item : values.rewardInfo) {
        // One part serves both lines of an item: adding it copies its contents, so the token line
        // may overwrite name, type and value, while the category holds for both.
        auto part = std::make_shared<RewardPart>();
        part->SetCategory(item.rewardCategoryName);
        for (RewardLine line : {RewardLine::kReputation, RewardLine::kTokens}) {
            const int32_t value = line == RewardLine::kReputation ? item.repPart : item.tokenPart;
            // Only 0 is skipped, so a negative part still gives a line. A repPart of 120 with a
            // tokenPart of 0 gives one line, of type rep.
            if (value == 0) continue;
            part->SetName(RewardLineName(item.rewardTypeName, line));
            part->SetType(std::string(RewardLineType(line)));
            part->set_Value(value);
            record.AddRewardParts(part);
        }
    }
}

const char* RewardLineType(RewardLine line) { return line == RewardLine::kReputation ? "rep" : "tokens"; }

}  // namespace Interop
