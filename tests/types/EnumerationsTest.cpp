// The name tables of the module's enumerations: every member prints as its name, through
// the composite formatter too, and any other 32-bit value as its unsigned digits.

#include <gtest/gtest.h>

#include <string>

#include "core/Format.h"
#include "types/Enumerations.h"
#include "workflow/WorkflowTypes.h"

namespace {

using gamecore::EnumNames;

/// One enumeration as the tests see it: its table and its text through the formatter.
struct Described {
    std::string_view fullName;
    std::span<const gamecore::EnumMember> members;
    // These are plain function pointers rather than templates, so enumerations of unrelated types
    // fit into one array of cases and are checked by one loop.
    std::string (*text)(uint32_t value);
    std::string (*textWithSpecifier)(uint32_t value);
};

// Erases the enumeration's type. The table is taken from EnumNames<E>, and the two lambdas cast
// the raw value back to E before formatting. They capture nothing, which is what lets them convert
// to the function pointers in Described.
template <typename E>
Described Describe() {
    return {EnumNames<E>::kFullName, EnumNames<E>::kMembers,
            [](uint32_t value) { return gamecore::Format("{0}", static_cast<E>(value)); },
            [](uint32_t value) { return gamecore::Format("{0:X8}", static_cast<E>(value)); }};
}

// An expected member, written out by hand in the cases so that it does not depend on the table it
// is compared with.
struct Member {
    const char* name;
    uint32_t value;
};

// What one enumeration's table must look like: its full name, its size, and both ends by name and
// value.
struct TableCase {
    Described type;
    const char* fullName;
    size_t count;
    // For a table of a single member, such as Enum5, first and last are the same entry.
    Member first, last;
    uint32_t undeclared;  // a value no member has: it prints as its digits
};

TEST(Enumerations, EveryTableHoldsItsMembersAndNamesRoundTrip) {
    // The undeclared value depends on how the members are spread. Where they run without gaps it
    // is one past the last: TriggerStimulus has 0 to 2, so 3. EventMode has 18 members ending at
    // 24, so a hole such as 11 serves. For bit sets it is often a combination without a name of
    // its own, such as 0x3 for ConnectionSupport, or 0 for OpponentStatus, which has no zero
    // member.
    const TableCase cases[] = {
        {Describe<TriggerStimulus>(), "TriggerStimulus", 3, {"kNone", 0}, {"kExit", 2}, 3},
        {Describe<TriggerType>(), "TriggerType", 4, {"Unknown", 0}, {"Plane", 3}, 4},
        {Describe<GameCore::PointOfInterestFlags>(), "GameCore.PointOfInterest+Flags", 4, {"None", 0}, {"Disposable", 3}, 4},
        {Describe<AbortReason>(), "AbortReason", 2, {"kAbort_Disconnect", 0}, {"kAbort_Exit", 1}, 2},
        {Describe<PowerUps::Restriction>(), "PowerUps.Restriction", 15, {"kPowerupRestriction_None", 0},
         {"kPowerupRestriction_ThisPowerupIsNotCurrentlyActive", 14}, 15},
        {Describe<GameCore::DriverSkill>(), "GameCore.DriverSkill", 28, {"kDriverSkill_None", 0}, {"kDriverSkill_Count", 27}, 28},
        {Describe<Skills::PerfectStart>(), "Skills.PerfectStart", 2, {"kPerfectStart_Fail", 0}, {"kPerfectStart_Success", 1}, 2},
        {Describe<GameCore::FinishReason>(), "GameCore.FinishReason", 16, {"kReason_Unknown", 0}, {"kReason_PauseDetected", 0x800a}, 0xc},
        {Describe<GameCore::OpponentStatus>(), "GameCore.OpponentStatus", 11, {"kOpponent_Free", 0x1}, {"kOpponent_NotSpectatable", 0x4000}, 0},
        {Describe<GameCore::ConnectionSupport>(), "GameCore.ConnectionSupport", 5, {"kConnectionNone", 0}, {"kConnectionPlayNow", 0x8}, 0x3},
        {Describe<EventMode>(), "EventMode", 18, {"kEventMode_Unknown", 0}, {"kEventMode_TeamEscape", 24}, 11},
        {Describe<eFlasherStatus>(), "eFlasherStatus", 4, {"eIdle", 0}, {"eMarkedForDeletion", 3}, 4},
        {Describe<FLASHER_ALIGNMENT>(), "FLASHER_ALIGNMENT", 3, {"FLASHER_ALIGN_TOP", 0}, {"FLASHER_ALIGN_BOTTOM", 2}, 3},
        {Describe<eOpponentPerformance>(), "eOpponentPerformance", 5, {"eOpponentPerformance_MIN", 0}, {"eOpponentPerformance_MAX", 4}, 5},
        {Describe<PowerupConfiguration>(), "PowerupConfiguration", 5, {"kPowerupConfigFreeRoam", 0}, {"kPowerupConfigMultiplayerPursuit", 4}, 5},
        {Describe<TutorialSource>(), "TutorialSource", 7, {"kTutorialSource_ProfileFlow", 0}, {"kTutorialSource_PursuitCooldown", 6}, 7},
        {Describe<eWMFeatureType>(), "eWMFeatureType", 8, {"WORLDMAP_FEATURE_TYPE_BASICPOINTFEATURE", 0}, {"WORLDMAP_FEATURE_TYPE_MAX", 7}, 8},
        {Describe<PursuitInstigator>(), "PursuitInstigator", 3, {"kInstigator_Force", 0x1}, {"kInstigator_Trespass", 0x4}, 0x3},
        {Describe<ePursuitBlockingFlags>(), "ePursuitBlockingFlags", 6, {"kPursuitBlockingFlag_InEventQueue", 0x1},
         {"kPursuitBlockingFlag_AutoDriving", 0x20}, 0x30},
        {Describe<EffectType>(), "EffectType", 4, {"ENTER_ENGAGE_TRIGGER", 0}, {"TRAFFIC_DESTROYED", 3}, 4},
        {Describe<BlackBoardChannel>(), "BlackBoardChannel", 5, {"kBlackBoard_Audio", 0}, {"kBlackBoard_Count", 4}, 5},
        {Describe<BlackBoardFlag>(), "BlackBoardFlag", 3, {"kBlackBoardFlag_Loading", 0x1}, {"kBlackBoardFlag_Countdown", 0x4}, 0x6},
        {Describe<ObjType>(), "ObjType", 9, {"kObjType_TrackLayout", 0}, {"kObjType_Count", 8}, 9},
        {Describe<Enum2>(), "Enum2", 3, {"kMaxCheckpoints", 16}, {"kMaxAlternatePoints", 32}, 17},
        {Describe<Enum3>(), "Enum3", 4, {"kRouteFlags_OK", 0}, {"kRouteFlags_CantTakeShortcut", 0x8}, 0x3},
        {Describe<Enum5>(), "Enum5", 1, {"kFlag_Reversed", 0x1}, {"kFlag_Reversed", 0x1}, 0x2},
        {Describe<GameCore::Workflow::BookmarkOptions>(), "BookmarkOptions", 2, {"MultiResume", 0}, {"SingleResume", 1}, 2},
        {Describe<GameCore::Workflow::ActivityExecutionStatus>(), "GameCore.Workflow.ActivityExecutionStatus", 7, {"Initialized", 0},
         {"Closed", 6}, 7},
        {Describe<HudToggle>(), "HudToggle", 3, {"Enable", 0x1}, {"Dispose", 0x6}, 0x3},
        {Describe<GadgetToggle>(), "GadgetToggle", 3, {"Enable", 0x1}, {"Dispose", 0x6}, 0x3},
        {Describe<Control>(), "Control", 3, {"Coast", 0}, {"Release", 2}, 3},
        {Describe<enumRewardCategory>(), "enumRewardCategory", 8, {"Base", 0}, {"Objective", 7}, 8},
        {Describe<enumRewardType>(), "enumRewardType", 33, {"None", 0}, {"PowerupBonus", 32}, 33},
    };
    // Guards the list itself: a row that is dropped or added by mistake fails here. Adding an
    // enumeration means adding its row and raising this number.
    ASSERT_EQ(std::size(cases), 33u);
    for (const TableCase& c : cases) {
        SCOPED_TRACE(c.fullName);
        const Described& type = c.type;
        EXPECT_EQ(type.fullName, c.fullName);
        // Stops the test on a wrong size. The expected counts are at least 1, so front() and
        // back() below are never called on an empty table.
        ASSERT_EQ(type.members.size(), c.count);
        EXPECT_EQ(type.members.front().name, c.first.name);
        EXPECT_EQ(type.members.front().value, c.first.value);
        EXPECT_EQ(type.members.back().name, c.last.name);
        // The last value is checked apart from the count because values may be sparse:
        // FinishReason has 16 members but ends at 0x800a.
        EXPECT_EQ(type.members.back().value, c.last.value);
        // Name to value to name: every member's value prints as that member's name, with
        // or without a format specifier.
        for (const gamecore::EnumMember& member : type.members) {
            // This holds only while no two members of a table share a value. A value can print as
            // just one name, so a second member with the same value would fail here.
            EXPECT_EQ(type.text(member.value), member.name);
            EXPECT_EQ(type.textWithSpecifier(member.value), member.name);
        }
        // The expected text is plain decimal, whatever base the row is written in: 0xc must print
        // as 12.
        EXPECT_EQ(type.text(c.undeclared), std::to_string(c.undeclared));
        EXPECT_EQ(type.text(0xFFFFFFFFu), "4294967295") << "the top bit set prints unsigned";
    }
}

// Spot checks on single values. Combined bits are not split into names: 0x6000 is 0x2000 plus
// 0x4000 and prints as 24576, and 0x14 prints as 20. FinishReason 0x6 does get a name, because
// that combination is itself declared as kReason_CrossedFinish. A specifier such as X8 changes
// nothing, while a width still pads: {0,-8} puts three blanks after kExit, and {1,4} puts three
// before the digit 3.
TEST(Enumerations, ValuesPrintAsTheirMemberOrTheirUnsignedDigits) {
    using GameCore::FinishReason;
    using GameCore::OpponentStatus;
    const struct {
        const char* name;
        // Holds the finished text. Formatting happens while the array is built, so the loop below
        // does no more than compare.
        std::string text;
        const char* expected;
    } cases[] = {
        {"a declared stimulus", gamecore::Format("{0}", TriggerStimulus::kEntry), "kEntry"},
        {"an undeclared stimulus", gamecore::Format("{0}", static_cast<TriggerStimulus>(3)), "3"},
        {"finish reason bits that name no reason", gamecore::Format("{0} {1} {2}", static_cast<FinishReason>(1), static_cast<FinishReason>(4),
                                                                   static_cast<FinishReason>(0xc)),
         "1 4 12"},
        {"a declared combination of bits", gamecore::Format("{0}", static_cast<FinishReason>(0x6)), "kReason_CrossedFinish"},
        {"the zero finish reason", gamecore::Format("{0}", FinishReason::kReason_Unknown), "kReason_Unknown"},
        {"two status bits together", gamecore::Format("{0}", static_cast<OpponentStatus>(0x6000)), "24576"},
        {"status bits of ready and competing", gamecore::Format("{0}", static_cast<OpponentStatus>(0x14)), "20"},
        {"zero of a bit set without a zero member", gamecore::Format("{0}", static_cast<OpponentStatus>(0)), "0"},
        {"route limits", gamecore::Format("{0} {1} {2}", Enum2::kMaxCheckpoints, static_cast<Enum2>(17), static_cast<Enum2>(32)),
         "kMaxCheckpoints 17 kMaxAlternatePoints"},
        {"a curve flag", gamecore::Format("{0} {1}", static_cast<Enum5>(1), static_cast<Enum5>(2)), "kFlag_Reversed 2"},
        {"toggles", gamecore::Format("{0} {1} {2}", static_cast<HudToggle>(6), static_cast<GadgetToggle>(6), static_cast<HudToggle>(3)),
         "Dispose Dispose 3"},
        {"a point of interest's flags", gamecore::Format("{0}", static_cast<GameCore::PointOfInterestFlags>(3)), "Disposable"},
        {"minus one", gamecore::Format("{0}", static_cast<GameCore::DriverSkill>(-1)), "4294967295"},
        {"a specifier is ignored", gamecore::Format("{0:X8}|{1:N2}", BlackBoardChannel::kBlackBoard_AI, static_cast<EffectType>(9)),
         "kBlackBoard_AI|9"},
        {"alignment still applies", gamecore::Format("[{0,-8}][{1,4}]", TriggerStimulus::kExit, static_cast<ePursuitBlockingFlags>(3)),
         "[kExit   ][   3]"},
        {"the workflow's status text", GameCore::Workflow::ToString(GameCore::Workflow::ActivityExecutionStatus::Faulted), "Faulted"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A std::string is compared with a C string here, so this compares characters and not
        // addresses.
        EXPECT_EQ(c.text, c.expected);
    }
}

}  // namespace
