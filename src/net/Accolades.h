#pragma once
// The accolades record handed to the host after the game server's verdict: totals, the
// lucky draw, and an ordered list of reward lines, each given as an Interop.RewardPart
// whose current contents the engine copies when the part is added.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>
#include <string>
#include <string_view>

#include "net/ISerializable.h"
#include "net/Record.h"

namespace Interop {

class RewardPart : public Vornic::ExposedCommonBase {
public:
    GC_CLASS_NAME("Interop.RewardPart")
    GC_FACADE_WRAPPERS(RewardPart, Vornic::ExposedCommonBase)
    /// A new engine reward line; owned.
    RewardPart() : RewardPart(Vornic::ExposeTag_NoInitOwned{}) { AdoptPointer(gamecore::engine::Interop__RewardPart__RewardPart__650()); }
    GC_FACADE_RELEASE(RewardPart, Interop__RewardPart___RewardPart__651)

    GC_NET_TEXT(SetName, Interop__RewardPart__SetName__652)
    GC_NET_TEXT(SetType, Interop__RewardPart__SetType__653)
    GC_NET_TEXT(SetCategory, Interop__RewardPart__SetCategory__654)
    GC_FACADE_FIELD(int32_t, Value, Interop__RewardPart__Value__656, Interop__RewardPart__Value__655)
};

class Accolades : public ISerializable {
public:
    GC_CLASS_NAME("Interop.Accolades")
    GC_FACADE_WRAPPERS(Accolades, ISerializable)
    /// A new engine record; owned.
    Accolades() : Accolades(Vornic::ExposeTag_NoInitOwned{}) { AdoptPointer(gamecore::engine::Interop__Accolades__Accolades__657()); }
    GC_FACADE_RELEASE(Accolades, Interop__Accolades___Accolades__658)

    GC_NET_TEXT(SetLuckyDrawCardSet, Interop__Accolades__SetLuckyDrawCardSet__659)
    /// Appends a line with the part's current contents; a null part goes as a null pointer.
    void AddRewardParts(std::shared_ptr<RewardPart> part) {
        gamecore::Forward<void>(gamecore::engine::Interop__Accolades__AddRewardParts__660, Pointer(), part);
    }
    GC_FACADE_FIELD(int32_t, Reputation, Interop__Accolades__Reputation__662, Interop__Accolades__Reputation__661)
    GC_FACADE_FIELD(int32_t, Tokens, Interop__Accolades__Tokens__664, Interop__Accolades__Tokens__663)
    GC_FACADE_FIELD(int32_t, OriginalReputation, Interop__Accolades__OriginalReputation__666, Interop__Accolades__OriginalReputation__665)
    GC_FACADE_FIELD(int32_t, OriginalTokens, Interop__Accolades__OriginalTokens__668, Interop__Accolades__OriginalTokens__667)
    GC_FACADE_FIELD(bool, HasLeveledUp, Interop__Accolades__HasLeveledUp__670, Interop__Accolades__HasLeveledUp__669)
    GC_FACADE_FIELD(int32_t, LuckyDrawCardCount, Interop__Accolades__LuckyDrawCardCount__672, Interop__Accolades__LuckyDrawCardCount__671)
    GC_FACADE_FIELD(int32_t, LuckyDrawDrawCount, Interop__Accolades__LuckyDrawDrawCount__674, Interop__Accolades__LuckyDrawDrawCount__673)
    GC_FACADE_FIELD(bool, LuckyBoxWon, Interop__Accolades__LuckyBoxWon__676, Interop__Accolades__LuckyBoxWon__675)
};

/// The accolades of a verdict as the record is filled from them: names of the reward
/// enumerations already turned into text.
struct AccoladesValues {
    struct Reward {
        int32_t rep = 0;
        int32_t tokens = 0;
    };
    struct LuckyDraw {
        gamecore::NullableString cardSet;
        int32_t cardCount = 0;
        int32_t drawsAllowed = 0;
    };
    struct Item {
        std::string rewardTypeName = "None";
        std::string rewardCategoryName = "Base";
        int32_t repPart = 0;
        int32_t tokenPart = 0;
    };
    std::optional<Reward> finalRewards;
    std::optional<Reward> originalRewards;
    bool hasLeveledUp = false;
    std::optional<LuckyDraw> luckyDraw;
    std::vector<Item> rewardInfo;
};

/// Writes the accolades into a record in the record's order: final, original, levelled
/// up, lucky draw, then per item its reputation line and its token line (a part not 0
/// gives its line; both 0 give none). A lucky draw without a card set sends the empty text.
void FillAccolades(Accolades& record, const AccoladesValues& values);

/// The two lines one server reward part can give: its reputation and its tokens.
enum class RewardLine { kReputation, kTokens };

/// A reward line's name from the name of its reward type: "REWARD_TYPE_{0}_REP" or
/// "REWARD_TYPE_{0}_TOKEN"; the empty text for the type None.
std::string RewardLineName(std::string_view rewardTypeName, RewardLine line);
/// A reward line's type text: "rep" or "tokens".
const char* RewardLineType(RewardLine line);

}  // namespace Interop
