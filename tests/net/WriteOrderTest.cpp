// The order in which each record receives its values, and the accolades fill.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/Accolades.h"
#include "net/ArbitratedPacket.h"
#include "net/Arbitration.h"
#include "net/EntrantLivePacket.h"
#include "support/ModuleFixture.h"
#include "world/PacketStore.h"

namespace gamecore {
namespace {

using GameCore::FinishReason;

// Turns the journal of engine calls into a list of member names, so that a test can compare the
// whole write sequence, including repeats and missing entries, with one vector. `Record` runs the
// writes and `Written` does the name cutting.
struct WriteOrderTest : testing::ModuleTest {
    /// The members written, by their engine function's member part, in call order.
    std::vector<std::string> Written() {
        // The member is the text between the last two double underscores: a name of the form
        // `GameCore__TrackLayout__GetLapLength__372` gives `GetLapLength`. Each journaled name
        // must therefore contain both separators.
        std::vector<std::string> out;
        for (const auto& entry : Journal().entries) {
            const size_t end = entry.name.rfind("__");
            // The search restarts one character before the last separator; starting at `end` would
            // find the same separator again.
            const size_t begin = entry.name.rfind("__", end - 1);
            out.push_back(entry.name.substr(begin + 2, end - begin - 2));
        }
        return out;
    }
    template <typename F>
    std::vector<std::string> Record(F&& write) {
        // Earlier entries are cleared and the journal is switched off right after `write`, so
        // neither set-up calls nor later reads of the record get into the list. The callable runs
        // exactly once.
        Journal().Clear();
        Journal().enabled = true;
        write();
        Journal().enabled = false;
        return Written();
    }
};

TEST_F(WriteOrderTest, ArbitrationRecordsWriteTheCommonValuesThenTheirOwn) {
    using namespace GameCore::Arbitration;
    using List = std::vector<std::string>;
    // Kept apart so that the last check can show `WriteCommon` giving the same four members on
    // another kind of packet.
    const List common{"PersonaId", "Rank", "EventDurationInMilliseconds", "FinishReason"};
    auto route = std::make_shared<RoutePacket>();
    EXPECT_EQ(Record([&] {
                  route->WriteCommon(5, 1, 60000, FinishReason::kReason_CrossedFinish);
                  route->WriteRoute({});
              }),
              (List{"PersonaId", "Rank", "EventDurationInMilliseconds", "FinishReason", "FractionCompleted",
                    "BestLapDurationInMilliseconds", "TopSpeed", "LongestJumpDuration", "PerfectStart", "NumberOfCollisions"}));
    // The route values were left at their defaults here. The stored 32-bit pattern has all bits
    // set, and `Int` gives it back as 4,294,967,295 rather than -1.
    EXPECT_EQ(gchost::CopyPacket(route->Pointer())->Int("PerfectStart"), 0xFFFFFFFF) << "no attempt made";
    auto pursuit = std::make_shared<PursuitPacket>();
    // `WritePursuit` alone writes none of the common values; a caller that wants them has to call
    // `WriteCommon` as well.
    EXPECT_EQ(Record([&] { pursuit->WritePursuit({}); }),
              (List{"TopSpeed", "LongestJumpDuration", "CopsDeployed", "CopsDisabled", "CopsRammed", "CostToState", "Heat",
                    "Infractions", "RoadBlocksDodged", "SpikeStripsDodged"}));
    auto escape = std::make_shared<TeamEscapePacket>();
    EXPECT_EQ(Record([&] { escape->WriteTeamEscape({}); }),
              (List{"FractionCompleted", "TopSpeed", "LongestJumpDuration", "PerfectStart", "NumberOfCollisions", "Strikes"}));
    // The packet already has its own values at this point, and `WriteCommon` still writes just its
    // four. The two calls don't trigger each other, so the order between them is up to the caller.
    EXPECT_EQ(Record([&] { escape->WriteCommon(1, 2, 3, FinishReason::kReason_Busted); }), common);
}

TEST_F(WriteOrderTest, LinesWriteTheSharedValuesInTheirModesOrder) {
    using List = std::vector<std::string>;
    auto line = std::make_shared<Interop::RouteEntrantLivePacket>();
    // The persona name is absent, yet both orders below still contain `SetPersonaName`: a missing
    // name doesn't shorten the sequence.
    Interop::EntrantLivePacket::Values values{std::nullopt, 8, FinishReason::kReason_Unknown, 1, true};
    EXPECT_EQ(Record([&] { line->WriteCommon(values); }), (List{"SetPersonaName", "PersonaId", "FinishReason", "Rank", "IsLocal"}));
    EXPECT_EQ(Record([&] { line->WriteCommonPersonaFirst(values); }),
              (List{"PersonaId", "SetPersonaName", "FinishReason", "Rank", "IsLocal"}));
    EXPECT_TRUE(line->get_IsLocal()) << "the team-escape fill reads it back";

    auto result = std::make_shared<Interop::RouteEntrantArbitratedPacket>();
    // Only the name and the duration are set; the other values keep their defaults, and all ten
    // members are still expected in the journal.
    Interop::EntrantArbitratedPacket::Values r;
    r.personaName = std::string("Izzy");
    r.eventDurationSeconds = 62.5f;
    EXPECT_EQ(Record([&] { result->WriteCommon(r); }),
              (List{"PersonaId", "SetPersonaName", "SetMotto", "HasArbitrated", "FinishReason", "Rank", "Level", "IconIndex",
                    "IsLocal", "EventDuration"}));
    auto copy = gchost::CopyPacket(result->Pointer());
    EXPECT_EQ(copy->Text("Motto"), "") << "no motto is the empty text";
    // 62.5 has an exact binary form, so the float widens to the same double and plain equality
    // holds.
    EXPECT_EQ(copy->Real("EventDuration"), 62.5);
}

// A verdict's values with what the fill must make of them: the sequence of calls on the record
// itself, and the reward lines found in the finished record.
struct AccoladesCase {
    const char* what;
    Interop::AccoladesValues values;
    std::vector<std::string> written;         // the record's own members, in order
    std::vector<std::string> lines;           // name|type|category|value of each line
    bool luckyBoxWon = false;
};

TEST_F(WriteOrderTest, AccoladesAreFilledFromTheVerdictInOrder) {
    using V = Interop::AccoladesValues;
    // An absent reward skips both of its members, while `HasLeveledUp` is written in every case.
    // With a lucky draw, `LuckyBoxWon` is written either way and follows the draw count: 2 and 1
    // give true, -1 gives false. For reward lines, Busted with 100 and 5 makes two, TimeBonus with
    // 0 and 3 makes one, Evaded with 0 and 0 none, and None with -7 one with an empty name, so
    // `AddRewardParts` appears four times.
    const std::vector<AccoladesCase> cases{
        {"final rewards only", V{V::Reward{1500, 20}, std::nullopt, false, std::nullopt, {}}, {"Reputation", "Tokens", "HasLeveledUp"}, {}},
        {"both rewards", V{V::Reward{1, 2}, V::Reward{3, 4}, true, std::nullopt, {}},
         {"Reputation", "Tokens", "OriginalReputation", "OriginalTokens", "HasLeveledUp"}, {}},
        {"a lucky draw with draws", V{std::nullopt, std::nullopt, false, V::LuckyDraw{std::string("gold"), 5, 2}, {}},
         {"HasLeveledUp", "SetLuckyDrawCardSet", "LuckyDrawCardCount", "LuckyDrawDrawCount", "LuckyBoxWon"}, {}, true},
        {"a lucky draw without", V{std::nullopt, std::nullopt, false, V::LuckyDraw{std::string("gold"), 5, -1}, {}},
         {"HasLeveledUp", "SetLuckyDrawCardSet", "LuckyDrawCardCount", "LuckyDrawDrawCount", "LuckyBoxWon"}, {}, false},
        {"a lucky draw without a card set", V{std::nullopt, std::nullopt, false, V::LuckyDraw{std::nullopt, 1, 1}, {}},
         {"HasLeveledUp", "SetLuckyDrawCardSet", "LuckyDrawCardCount", "LuckyDrawDrawCount", "LuckyBoxWon"}, {}, true},
        {"reward lines",
         V{std::nullopt, std::nullopt, false, std::nullopt,
           {{"Busted", "Pursuit", 100, 5}, {"TimeBonus", "Bonus", 0, 3}, {"Evaded", "Base", 0, 0}, {"None", "Rank", -7, 0}}},
         {"HasLeveledUp", "AddRewardParts", "AddRewardParts", "AddRewardParts", "AddRewardParts"},
         {"REWARD_TYPE_Busted_REP|rep|Pursuit|100", "REWARD_TYPE_Busted_TOKEN|tokens|Pursuit|5",
          "REWARD_TYPE_TimeBonus_TOKEN|tokens|Bonus|3", "|rep|Rank|-7"}},
    };
    for (const AccoladesCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto record = std::make_shared<Interop::Accolades>();
        std::vector<std::string> written;
        // Building a reward part journals calls of its own between those on the accolades record.
        // They are dropped here by name, so only the record's own sequence is compared; the parts'
        // contents are checked through the copy below.
        for (const std::string& member : Record([&] { Interop::FillAccolades(*record, c.values); }))
            if (member != "RewardPart" && member != "SetName" && member != "SetType" && member != "SetCategory" && member != "Value" &&
                member != "_RewardPart")
                written.push_back(member);
        EXPECT_EQ(written, c.written);
        auto copy = gchost::CopyPacket(record->Pointer());
        std::vector<std::string> lines;
        for (const auto& line : copy->lines)
            lines.push_back(line.Text("Name") + "|" + line.Text("Type") + "|" + line.Text("Category") + "|" +
                            std::to_string(line.Int("Value")));
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(copy->Flag("LuckyBoxWon"), c.luckyBoxWon);
    }
    // Checked after the loop, when each case's record has gone out of scope, so a part that any
    // case left behind would show up in the count.
    EXPECT_EQ(gchost::LiveRecords("Interop.RewardPart"), 0u) << "every part released";
}

}  // namespace
}  // namespace gamecore
