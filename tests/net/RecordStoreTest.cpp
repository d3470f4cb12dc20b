// Every record class written field by field through the module's facades and read back
// from the host's packet store; the release order of owned records; no owned object left.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "net/Accolades.h"
#include "net/ArbitratedPacket.h"
#include "net/Callbacks.h"
#include "net/Arbitration.h"
#include "net/EntrantLivePacket.h"
#include "net/EventInfo.h"
#include "net/LivePacket.h"
#include "net/ResultDetails.h"
#include "net/TimeSpan.h"
#include "net/TimingOutPacket.h"
#include "support/ModuleFixture.h"
#include "world/PacketStore.h"

namespace gamecore {
namespace {

using gchost::FieldValue;
using Fields = std::map<std::string, FieldValue>;
using GameCore::FinishReason;

// Drives each record class through one table. Cases() pairs a factory, which builds and fills a
// record through its setters, with the fields the host store should then hold and the release
// functions its destruction should call. One test compares a copy of the stored fields with the
// table, another journals the destruction of the same records. The remaining tests cover
// non-owning wrappers, repeated writes and null or non-ASCII text. They share the host's journal,
// which is switched on only around the calls under study.
FieldValue I(int64_t v) { return FieldValue{v}; }
// Setters that take a float are matched with a double here, so the table uses values that are
// exact in binary, such as 88.5 or 0.625. Something like 0.1f would widen to a different double
// than 0.1 and fail the comparison.
FieldValue R(double v) { return FieldValue{v}; }
FieldValue B(bool v) { return FieldValue{v}; }
// Builds a std::string explicitly, so the value holds its own characters and compares by content
// rather than by pointer.
FieldValue T(const char* v) { return FieldValue{std::string(v)}; }

// One row of the table. The name is both the expected class name in the store and the key of the
// release counter, so it must be the full dotted name.
struct RecordCase {
    const char* name;
    // A factory rather than a finished record: each test gets a fresh record and decides itself
    // when the last reference goes.
    std::function<std::shared_ptr<Vornic::ExposedCommonBase>()> makeAndFill;
    // The complete expected content, not a subset: a field the factory writes but this map lacks
    // fails the test, and so does the reverse.
    Fields fields;
    std::vector<std::string> releases;  // the release functions, most derived first
};

// Turns a typed fill function into a factory with one common return type, so records of different
// classes fit in one vector. C has to be named by the caller, while F is deduced.
template <typename C, typename F>
std::function<std::shared_ptr<Vornic::ExposedCommonBase>()> Fill(F fill) {
    // The fill function is captured by value because the factory outlives this call.
    return [fill] {
        auto record = std::make_shared<C>();
        fill(*record);
        // The cast shares the control block that make_shared created for C, so dropping the last
        // base pointer still destroys a C and runs its whole destructor chain.
        return std::static_pointer_cast<Vornic::ExposedCommonBase>(record);
    };
}

// The shared fields of an arbitration record and of a live and a final results line.
template <typename P>
void ArbitrationBase(P& p) {
    // Needs more than 32 bits: cut to the low half it would read back as 2.
    p.set_PersonaId(0x1'0000'0002);
    p.set_Rank(2);
    p.set_EventDurationInMilliseconds(61500);
    p.set_FinishReason(FinishReason::kReason_Busted);
}
// Must be kept in step with ArbitrationBase by hand. The enum is stored as its number, so
// kReason_Busted is expected as 0x8a, which is 138.
const Fields kArbitrationBase{{"PersonaId", I(0x1'0000'0002)}, {"Rank", I(2)}, {"EventDurationInMilliseconds", I(61500)},
                              {"FinishReason", I(0x8a)}};
template <typename L>
void LiveBase(L& l) {
    l.SetPersonaName(std::string("Razor"));
    // A negative id shows that the sign survives the trip; read as unsigned it would come back as
    // a huge positive number.
    l.set_PersonaId(-7);
    l.set_FinishReason(FinishReason::kReason_CrossedFinish);
    l.set_Rank(3);
    l.set_IsLocal(true);
}
// The keys are the setter names without their Set or set_ prefix, and this holds throughout the
// table.
const Fields kLiveBase{{"PersonaName", T("Razor")}, {"PersonaId", I(-7)}, {"FinishReason", I(6)}, {"Rank", I(3)}, {"IsLocal", B(true)}};
template <typename L>
void ResultBase(L& l) {
    // This is 2^47 - 1, again beyond 32 bits, so a narrowed id could not match.
    l.set_PersonaId(0x7FFF'FFFF'FFFF);
    l.SetPersonaName(std::string("Ronnie"));
    // The empty text counts as written, so the expected map carries Motto with an empty string
    // instead of leaving it out.
    l.SetMotto(std::string(""));
    l.set_HasArbitrated(true);
    l.set_FinishReason(FinishReason::kReason_Completed);
    l.set_Rank(1);
    l.set_Level(40);
    l.set_IconIndex(9);
    // False is a written value too and must appear in the expected map; a store that dropped
    // default values would fail here.
    l.set_IsLocal(false);
    l.set_EventDuration(62.5f);
    l.set_TimeDiff(-1.25f);
}
const Fields kResultBase{{"PersonaId", I(0x7FFF'FFFF'FFFF)}, {"PersonaName", T("Ronnie")}, {"Motto", T("")}, {"HasArbitrated", B(true)},
                         {"FinishReason", I(2)}, {"Rank", I(1)}, {"Level", I(40)}, {"IconIndex", I(9)}, {"IsLocal", B(false)},
                         {"EventDuration", R(62.5)}, {"TimeDiff", R(-1.25)}};

// Takes the first map by value, so the shared constants stay unchanged. insert skips keys that
// already exist: if both maps named Rank, the value from the first would win and the one in the
// row would be ignored without notice.
Fields Merge(Fields a, const Fields& b) {
    a.insert(b.begin(), b.end());
    return a;
}

// Each class appears once, and the release test relies on that when it expects a counter of
// exactly 1. A new record class needs a row with its fill function, fields and release chain.
std::vector<RecordCase> Cases() {
    using namespace GameCore::Arbitration;
    using namespace Interop;
    // Release functions shared by several classes. A derived row lists its own function first and
    // then these: TeamEscapeLivePacket expects three calls, its own, kLive and kSer. Rows built on
    // kLine or kResult end there, without kSer.
    const std::string kSer = "Interop__ISerializable___ISerializable__541";
    const std::string kLine = "Interop__EntrantLivePacket___EntrantLivePacket__591";
    const std::string kResult = "Interop__EntrantArbitratedPacket___EntrantArbitratedPacket__717";
    const std::string kLive = "Interop__LivePacket___LivePacket__602";
    const std::string kArb = "Interop__ArbitratedPacket___ArbitratedPacket__741";
    return {
        {"GameCore.Arbitration.PursuitPacket", Fill<PursuitPacket>([](PursuitPacket& p) {
             ArbitrationBase(p);
             p.set_TopSpeed(88.5f);
             p.set_LongestJumpDuration(1.75f);
             // The integers set from here on differ from one another (7, 2, 3, 12000, 4, 1, 5), so
             // two of these setters writing each other's field would show up.
             p.set_CopsDeployed(7);
             p.set_CopsDisabled(2);
             p.set_CopsRammed(3);
             p.set_CostToState(12000);
             p.set_Heat(3.25f);
             p.set_Infractions(4);
             p.set_RoadBlocksDodged(1);
             p.set_SpikeStripsDodged(5);
         }),
         Merge(kArbitrationBase, {{"TopSpeed", R(88.5)}, {"LongestJumpDuration", R(1.75)}, {"CopsDeployed", I(7)}, {"CopsDisabled", I(2)},
                                  {"CopsRammed", I(3)}, {"CostToState", I(12000)}, {"Heat", R(3.25)}, {"Infractions", I(4)},
                                  {"RoadBlocksDodged", I(1)}, {"SpikeStripsDodged", I(5)}}),
         {"GameCore__Arbitration__PursuitPacket__490", "GameCore__Arbitration__Packet__485"}},
        {"GameCore.Arbitration.RoutePacket", Fill<RoutePacket>([](RoutePacket& p) {
             ArbitrationBase(p);
             p.set_FractionCompleted(0.5f);
             // 16777217 is 2^24 + 1, the first whole number a float cannot hold. It lies midway
             // between 16777216 and 16777218 and rounds to the even neighbour, hence the expected
             // 16777216.0.
             p.set_BestLapDurationInMilliseconds(RoutePacket::BestLapMilliseconds(16'777'217));
             p.set_TopSpeed(120.25f);
             p.set_LongestJumpDuration(0.25f);
             // Not a named enumerator but all 32 bits set. The row expects 4294967295, not -1, so
             // the enum must be widened as unsigned.
             p.set_PerfectStart(static_cast<::Skills::PerfectStart>(0xFFFFFFFFu));
             // The counterpart to the value above: a signed 32-bit field has to be sign-extended
             // and stay -1 in the 64-bit store.
             p.set_NumberOfCollisions(-1);
         }),
         Merge(kArbitrationBase, {{"FractionCompleted", R(0.5)}, {"BestLapDurationInMilliseconds", R(16'777'216.0)}, {"TopSpeed", R(120.25)},
                                  {"LongestJumpDuration", R(0.25)}, {"PerfectStart", I(0xFFFFFFFF)}, {"NumberOfCollisions", I(-1)}}),
         {"GameCore__Arbitration__RoutePacket__502", "GameCore__Arbitration__Packet__485"}},
        {"GameCore.Arbitration.TeamEscapePacket", Fill<TeamEscapePacket>([](TeamEscapePacket& p) {
             ArbitrationBase(p);
             p.set_FractionCompleted(1.0f);
             p.set_TopSpeed(99.0f);
             p.set_LongestJumpDuration(2.5f);
             // Expected in the store as the plain number 1.
             p.set_PerfectStart(::Skills::PerfectStart::kPerfectStart_Success);
             p.set_NumberOfCollisions(3);
             p.set_Strikes(2);
         }),
         Merge(kArbitrationBase, {{"FractionCompleted", R(1.0)}, {"TopSpeed", R(99.0)}, {"LongestJumpDuration", R(2.5)}, {"PerfectStart", I(1)},
                                  {"NumberOfCollisions", I(3)}, {"Strikes", I(2)}}),
         {"GameCore__Arbitration__TeamEscapePacket__510", "GameCore__Arbitration__Packet__485"}},
        {"Interop.TimeSpan", Fill<Interop::TimeSpan>([](Interop::TimeSpan& t) {
             t.set_Hours(1);
             t.set_Minutes(2);
             t.set_Seconds(3);
             t.set_Milliseconds(456);
             // Agrees with the parts set above, 3600 + 120 + 3 + 0.456, but is written separately
             // and stored as its own field. 3723.456 is not exact in binary, so the comparison
             // holds only if the value stays a double all the way; a detour through float would
             // change it.
             t.set_TotalSeconds(3723.456);
         }),
         {{"Hours", I(1)}, {"Minutes", I(2)}, {"Seconds", I(3)}, {"Milliseconds", I(456)}, {"TotalSeconds", R(3723.456)}},
         {"Interop__TimeSpan___TimeSpan__543", kSer}},
        {"Interop.EventInfo", Fill<EventInfo>([](EventInfo& e) {
             e.set_SinglePlayer(true);
             e.set_MultiPlayer(false);
             e.set_PrivateMultiPlayer(true);
             e.set_MinTier(1);
             e.set_MaxTier(3);
             e.set_MinLevel(10);
             e.set_MinHeatLevel(2);
             e.set_BustLimit(4);
             e.set_GameModeId(7);
             e.set_Laps(3);
             e.set_Length(12000);
             e.set_ZoneHeat(5);
             e.set_MaxPlayers(8);
             // Text fields go through setters that take a string object and are expected as text
             // even when they look numeric: "1402" must not arrive as the integer 1402.
             e.SetEventId(std::string("1402"));
             e.SetCourseName(std::string("Canyon"));
             e.SetGameModeName(std::string("Circuit"));
             e.SetCourseMap(std::string("map_canyon"));
             e.SetCondition(std::string("dry"));
             e.SetGameModeIcon(std::string("icon_circuit"));
             e.SetTimeLimit(std::string("05:00"));
         }),
         {{"SinglePlayer", B(true)}, {"MultiPlayer", B(false)}, {"PrivateMultiPlayer", B(true)}, {"MinTier", I(1)}, {"MaxTier", I(3)},
          {"MinLevel", I(10)}, {"MinHeatLevel", I(2)}, {"BustLimit", I(4)}, {"GameModeId", I(7)}, {"Laps", I(3)}, {"Length", I(12000)},
          {"ZoneHeat", I(5)}, {"MaxPlayers", I(8)}, {"EventId", T("1402")}, {"CourseName", T("Canyon")}, {"GameModeName", T("Circuit")},
          {"CourseMap", T("map_canyon")}, {"Condition", T("dry")}, {"GameModeIcon", T("icon_circuit")}, {"TimeLimit", T("05:00")}},
         {"Interop__EventInfo___EventInfo__556", kSer}},
        {"Interop.EntrantLivePacket", Fill<EntrantLivePacket>([](EntrantLivePacket& l) { LiveBase(l); }), kLiveBase, {kLine}},
        {"Interop.RouteEntrantLivePacket", Fill<RouteEntrantLivePacket>([](RouteEntrantLivePacket& l) {
             LiveBase(l);
             l.set_Percentage(0.75f);
             l.set_Lap(4);
         }),
         Merge(kLiveBase, {{"Percentage", R(0.75)}, {"Lap", I(4)}}), {"Interop__RouteEntrantLivePacket___RouteEntrantLivePacket__605", kLine}},
        {"Interop.PursuitEntrantLivePacket", Fill<PursuitEntrantLivePacket>([](PursuitEntrantLivePacket& l) {
             LiveBase(l);
             l.set_CopsDisabled(6);
             l.set_RhinosDisabled(1);
         }),
         Merge(kLiveBase, {{"CopsDisabled", I(6)}, {"RhinosDisabled", I(1)}}),
         {"Interop__PursuitEntrantLivePacket___PursuitEntrantLivePacket__619", kLine}},
        {"Interop.TeamEscapeEntrantLivePacket", Fill<TeamEscapeEntrantLivePacket>([](TeamEscapeEntrantLivePacket& l) {
             LiveBase(l);
             // The number and its display text are two unrelated fields; setting one does not fill
             // the other, so the row lists both.
             l.set_DistanceToFinish(100.0f);
             l.SetDistanceToFinishString(std::string("328 ft"));
         }),
         Merge(kLiveBase, {{"DistanceToFinish", R(100.0)}, {"DistanceToFinishString", T("328 ft")}}),
         {"Interop__TeamEscapeEntrantLivePacket___TeamEscapeEntrantLivePacket__629", kLine}},
        {"Interop.NullEntrantLivePacket", Fill<NullEntrantLivePacket>([](NullEntrantLivePacket& l) { LiveBase(l); }), kLiveBase,
         {"Interop__NullEntrantLivePacket___NullEntrantLivePacket__645", kLine}},
        {"Interop.LivePacket", Fill<LivePacket>([](LivePacket&) {}), {}, {kLive, kSer}},
        {"Interop.RouteLivePacket", Fill<RouteLivePacket>([](RouteLivePacket& p) { p.set_NumLaps(3); }), {{"NumLaps", I(3)}},
         {"Interop__RouteLivePacket___RouteLivePacket__613", kLive, kSer}},
        {"Interop.PursuitLivePacket", Fill<PursuitLivePacket>([](PursuitLivePacket&) {}), {},
         {"Interop__PursuitLivePacket___PursuitLivePacket__625", kLive, kSer}},
        {"Interop.TeamEscapeLivePacket", Fill<TeamEscapeLivePacket>([](TeamEscapeLivePacket& p) {
             p.set_MaxStrikes(3);
             p.set_NumBusts(2);
             p.set_IsTimerUrgent(true);
         }),
         {{"MaxStrikes", I(3)}, {"NumBusts", I(2)}, {"IsTimerUrgent", B(true)}},
         {"Interop__TeamEscapeLivePacket___TeamEscapeLivePacket__634", kLive, kSer}},
        {"Interop.NullLivePacket", Fill<NullLivePacket>([](NullLivePacket&) {}), {},
         {"Interop__NullLivePacket___NullLivePacket__647", kLive, kSer}},
        {"Interop.RewardPart", Fill<RewardPart>([](RewardPart& r) {
             r.SetCategory(std::string("Pursuit"));
             r.SetName(std::string("REWARD_TYPE_Busted_REP"));
             r.SetType(std::string("rep"));
             // Negative on purpose for the check: the amount has to keep its sign.
             r.set_Value(-100);
         }),
         {{"Category", T("Pursuit")}, {"Name", T("REWARD_TYPE_Busted_REP")}, {"Type", T("rep")}, {"Value", I(-100)}},
         {"Interop__RewardPart___RewardPart__651"}},
        {"Interop.Accolades", Fill<Accolades>([](Accolades& a) {
             a.set_Reputation(1500);
             a.set_Tokens(20);
             a.set_OriginalReputation(1000);
             a.set_OriginalTokens(15);
             a.set_HasLeveledUp(true);
             a.SetLuckyDrawCardSet(std::string("gold"));
             a.set_LuckyDrawCardCount(5);
             a.set_LuckyDrawDrawCount(2);
             a.set_LuckyBoxWon(true);
         }),
         {{"Reputation", I(1500)}, {"Tokens", I(20)}, {"OriginalReputation", I(1000)}, {"OriginalTokens", I(15)}, {"HasLeveledUp", B(true)},
          {"LuckyDrawCardSet", T("gold")}, {"LuckyDrawCardCount", I(5)}, {"LuckyDrawDrawCount", I(2)}, {"LuckyBoxWon", B(true)}},
         {"Interop__Accolades___Accolades__658", kSer}},
        {"Interop.TimingOutPacket", Fill<TimingOutPacket>([](TimingOutPacket&) {}), {},
         {"Interop__TimingOutPacket___TimingOutPacket__678", kSer}},
        {"Interop.PowerupUsage", Fill<PowerupUsage>([](PowerupUsage& p) {
             p.SetIcon(std::string("nitro"));
             p.set_Key(11);
             p.set_Count(2);
         }),
         {{"Icon", T("nitro")}, {"Key", I(11)}, {"Count", I(2)}}, {"Interop__PowerupUsage___PowerupUsage__681"}},
        {"Interop.PerformanceInfo", Fill<PerformanceInfo>([](PerformanceInfo& p) {
             p.set_Percentage(0.625f);
             p.set_Rating(720);
         }),
         {{"Percentage", R(0.625)}, {"Rating", I(720)}}, {"Interop__PerformanceInfo___PerformanceInfo__688"}},
        {"Interop.VehicleDurability", Fill<VehicleDurability>([](VehicleDurability& d) {
             // This class spells its fields in lower case and the map keys are case-sensitive, so
             // the row has to say infoMsg, durability and state exactly so.
             d.SetinfoMsg(std::string("worn"));
             d.set_durability(0.5f);
             d.set_state(2);
         }),
         {{"infoMsg", T("worn")}, {"durability", R(0.5)}, {"state", I(2)}}, {"Interop__VehicleDurability___VehicleDurability__694"}},
        {"Interop.VehicleInfo", Fill<VehicleInfo>([](VehicleInfo& v) {
             v.SetModel(std::string("GT"));
             v.SetManufacturer(std::string("Marque"));
             v.set_VehicleId(301);
             v.set_Heat(4.5f);
         }),
         {{"Model", T("GT")}, {"Manufacturer", T("Marque")}, {"VehicleId", I(301)}, {"Heat", R(4.5)}},
         {"Interop__VehicleInfo___VehicleInfo__701"}},
        {"Interop.EntrantArbitratedPacket", Fill<EntrantArbitratedPacket>([](EntrantArbitratedPacket& l) { ResultBase(l); }), kResultBase,
         {kResult}},
        {"Interop.RouteEntrantArbitratedPacket", Fill<RouteEntrantArbitratedPacket>([](RouteEntrantArbitratedPacket& l) {
             ResultBase(l);
             // Exactly representable: between 2^22 and 2^23 floats are 0.5 apart, so the half
             // survives and equals the double in the row.
             l.set_BestLapDuration(4294967.5f);
             l.set_TopSpeed(201.5f);
         }),
         Merge(kResultBase, {{"BestLapDuration", R(4294967.5)}, {"TopSpeed", R(201.5)}}),
         {"Interop__RouteEntrantArbitratedPacket___RouteEntrantArbitratedPacket__745", kResult}},
        {"Interop.TeamEscapeEntrantArbitratedPacket", Fill<TeamEscapeEntrantArbitratedPacket>([](TeamEscapeEntrantArbitratedPacket& l) {
             ResultBase(l);
             l.set_DistanceToFinish(250.0f);
             l.set_Strikes(1);
         }),
         Merge(kResultBase, {{"DistanceToFinish", R(250.0)}, {"Strikes", I(1)}}),
         {"Interop__TeamEscapeEntrantArbitratedPacket___TeamEscapeEntrantArbitratedPacket__757", kResult}},
        {"Interop.PursuitEntrantArbitratedPacket", Fill<PursuitEntrantArbitratedPacket>([](PursuitEntrantArbitratedPacket& l) {
             ResultBase(l);
             l.set_LongestJumpDuration(1.5f);
             l.set_TopSpeed(150.0f);
             // As in the PursuitPacket row, the integers from here to the last setter are all
             // different, which exposes swapped fields.
             l.set_CopsDeployed(9);
             l.set_CopsDisabled(4);
             l.set_CopsRammed(6);
             l.set_CostToState(50000);
             l.set_Heat(5.0f);
             l.set_Infractions(3);
             l.set_RoadBlocksDodged(2);
             l.set_SpikeStripsDodged(1);
         }),
         Merge(kResultBase, {{"LongestJumpDuration", R(1.5)}, {"TopSpeed", R(150.0)}, {"CopsDeployed", I(9)}, {"CopsDisabled", I(4)},
                             {"CopsRammed", I(6)}, {"CostToState", I(50000)}, {"Heat", R(5.0)}, {"Infractions", I(3)},
                             {"RoadBlocksDodged", I(2)}, {"SpikeStripsDodged", I(1)}}),
         {"Interop__PursuitEntrantArbitratedPacket___PursuitEntrantArbitratedPacket__781", kResult}},
        {"Interop.ArbitratedPacket", Fill<ArbitratedPacket>([](ArbitratedPacket&) {}), {}, {kArb, kSer}},
        {"Interop.RouteArbitratedPacket", Fill<RouteArbitratedPacket>([](RouteArbitratedPacket& p) { p.set_NumLaps(3); }), {{"NumLaps", I(3)}},
         {"Interop__RouteArbitratedPacket___RouteArbitratedPacket__751", kArb, kSer}},
        {"Interop.TeamEscapeArbitratedPacket", Fill<TeamEscapeArbitratedPacket>([](TeamEscapeArbitratedPacket& p) {
             // Zero while Strikes is 3: the fields are stored independently, with no check of one
             // against the other, and a written zero must still be present in the store.
             p.set_MaxStrikes(0);
             p.set_Strikes(3);
             p.set_EventDuration(62.5f);
             p.set_CostToState(1);
             p.set_CopsTagged(2);
             p.set_CopsDeployed(3);
             p.set_RoadBlocksDodged(4);
         }),
         {{"MaxStrikes", I(0)}, {"Strikes", I(3)}, {"EventDuration", R(62.5)}, {"CostToState", I(1)}, {"CopsTagged", I(2)},
          {"CopsDeployed", I(3)}, {"RoadBlocksDodged", I(4)}},
         {"Interop__TeamEscapeArbitratedPacket___TeamEscapeArbitratedPacket__763", kArb, kSer}},
        {"Interop.PursuitArbitratedPacket", Fill<PursuitArbitratedPacket>([](PursuitArbitratedPacket&) {}), {},
         {"Interop__PursuitArbitratedPacket___PursuitArbitratedPacket__803", kArb, kSer}},
    };
}

struct RecordStoreTest : testing::ModuleTest {};

// Each record dies at the end of its loop pass, after the comparison. A failed ASSERT ends the
// test at once, so later rows are not tried, whereas a failed EXPECT lets the loop go on.
TEST_F(RecordStoreTest, EveryFieldWrittenThroughTheFacadesReadsBackFromTheStore) {
    for (const RecordCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        auto record = c.makeAndFill();
        // Checked before the pointer is handed to the store lookup below.
        ASSERT_NE(record->Pointer(), nullptr);
        EXPECT_TRUE(record->Owned());
        // The copy must be taken while the record is alive, since its release removes it from the
        // store.
        auto copy = gchost::CopyPacket(record->Pointer());
        ASSERT_TRUE(copy.has_value());
        EXPECT_EQ(copy->className, c.name);
        // Whole-map equality also covers the rows with no setters: their expected map is empty, so
        // construction alone must not leave any field behind.
        EXPECT_EQ(copy->fields, c.fields);
    }
    EXPECT_EQ(gchost::LiveRecords(), 0u) << "every owned record released";
    EXPECT_EQ(World().objects.BadReleases(), 0u);
}

// Only the first call in the chain receives the object. The base destructors still call their own
// release functions, but with null, so one engine object is released once however deep the class
// hierarchy is.
TEST_F(RecordStoreTest, AnOwnedRecordReleasesWithItsOwnFunctionThenTheBasesWithNull) {
    for (const RecordCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        auto record = c.makeAndFill();
        // Taken beforehand because the pointer can no longer be asked for once the record is
        // reset.
        const std::string pointer = gchost::Describe(record->Pointer());
        // Clearing comes after construction and filling, so the journal holds nothing but the
        // calls made by reset().
        Journal().Clear();
        Journal().enabled = true;
        record.reset();
        Journal().enabled = false;
        // An ASSERT because the loop indexes the journal by the length of the expected list; a
        // shorter journal would be read past its end.
        ASSERT_EQ(Journal().entries.size(), c.releases.size());
        for (size_t i = 0; i < c.releases.size(); ++i) {
            EXPECT_EQ(Journal().entries[i].name, c.releases[i]);
            // For RouteLivePacket this means the record's pointer for its own function, then null
            // for kLive and null for kSer.
            EXPECT_EQ(Journal().entries[i].arguments, i == 0 ? pointer : "null");
        }
        EXPECT_EQ(World().packets.released[c.name], 1u);
    }
    EXPECT_EQ(gchost::LiveRecords(), 0u);
}

// Ownership stays with the record built by its constructor; FromPointer only looks at it. The
// owner therefore has to outlive the wrappers, which the inner block ensures.
TEST_F(RecordStoreTest, WrappersReleaseNothingAndANullPointerWrapsToNull) {
    auto packet = std::make_shared<Interop::RouteArbitratedPacket>();
    Journal().enabled = true;
    {
        auto a = Interop::RouteArbitratedPacket::FromPointer(packet->Pointer());
        // Wraps the same pointer as a base class, so the comparison below is between wrappers of
        // two different types.
        auto b = Interop::ISerializable::FromPointer(packet->Pointer());
        auto c = GameCore::Arbitration::Packet::FromPointer(nullptr);
        EXPECT_NE(a.get(), nullptr);
        EXPECT_FALSE(a->Owned());
        EXPECT_TRUE(a == b) << "two wrappers over one engine object";
        EXPECT_EQ(c, nullptr);
        EXPECT_EQ(Interop::TimeSpan::FromPointer(nullptr), nullptr);
        EXPECT_EQ(Interop::ICallback::FromPointer(nullptr), nullptr);
    }
    // Checked after the block closes, so the destruction of both wrappers is covered as well as
    // their creation.
    EXPECT_TRUE(Journal().entries.empty()) << "neither wrapping nor dropping a wrapper calls the engine";
    // Switched off before the owner goes, because its release is a real engine call and would be
    // journaled.
    Journal().enabled = false;
    packet.reset();
    EXPECT_EQ(gchost::LiveRecords(), 0u);
}

// Goes through the facade getters instead of a store copy, so the read path is covered too.
TEST_F(RecordStoreTest, ReadsReturnTheLastWrite) {
    auto line = std::make_shared<Interop::EntrantLivePacket>();
    // The shift needs a 64-bit operand, as an int cannot be shifted by 40. A getter that kept only
    // the low 32 bits would return 0.
    line->set_PersonaId(int64_t{1} << 40);
    line->set_IsLocal(true);
    EXPECT_EQ(line->get_PersonaId(), int64_t{1} << 40) << "all 64 bits";
    EXPECT_TRUE(line->get_IsLocal());
    // Writing true and then false shows that the second write replaces the first instead of merely
    // setting a flag.
    line->set_IsLocal(false);
    EXPECT_FALSE(line->get_IsLocal());
    line->set_FinishReason(FinishReason::kReason_Aborted);
    EXPECT_EQ(line->get_FinishReason(), FinishReason::kReason_Aborted);

    auto info = std::make_shared<Interop::EventInfo>();
    // The getter supplies this 0; the store comparison above expects unwritten fields to be absent
    // from the copy.
    EXPECT_EQ(info->get_Laps(), 0) << "an unwritten field reads 0";
    info->set_Laps(5);
    info->set_Laps(6);
    EXPECT_EQ(info->get_Laps(), 6);
}

// Two rules for missing text sit side by side: the persona name setters accept it and store the
// empty text, while the other text setters tried here throw.
TEST_F(RecordStoreTest, TextCrossesByteForByteAndANullNameAsTheEmptyText) {
    auto line = std::make_shared<Interop::RouteEntrantArbitratedPacket>();
    // A lone 0xE9 at the end is not valid UTF-8, and a conversion to UTF-8 would make it two
    // bytes, so any re-encoding on the way breaks the match.
    line->SetPersonaName(std::string("Andr\xE9"));
    EXPECT_EQ(gchost::CopyPacket(line->Pointer())->Text("PersonaName"), "Andr\xE9") << "0xE9 arrives as that byte";
    // Overwrites the name set just before, so the empty result cannot come from a field that was
    // never written.
    line->SetPersonaName(std::nullopt);
    auto copy = gchost::CopyPacket(line->Pointer());
    // Tells a stored empty text from an absent field, which the text comparison alone might not
    // separate.
    EXPECT_TRUE(copy->Has("PersonaName"));
    EXPECT_EQ(copy->Text("PersonaName"), "") << "a driver without a name";
    auto live = std::make_shared<Interop::EntrantLivePacket>();
    live->SetPersonaName(std::nullopt);
    EXPECT_EQ(gchost::CopyPacket(live->Pointer())->Text("PersonaName"), "");

    Journal().enabled = true;
    // The throw has to come before the engine call; the journal is on so that the count below can
    // prove it for all three setters.
    EXPECT_THROW(line->SetMotto(std::nullopt), NullReferenceError);
    auto part = std::make_shared<Interop::RewardPart>();
    EXPECT_THROW(part->SetName(std::nullopt), NullReferenceError);
    auto info = std::make_shared<Interop::EventInfo>();
    EXPECT_THROW(info->SetCourseName(std::nullopt), NullReferenceError);
    // Counts the setters by name instead of expecting an empty journal, because part and info are
    // constructed while journaling is on.
    EXPECT_EQ(Journal().Count("SetMotto") + Journal().Count("SetName") + Journal().Count("SetCourseName"), 0u)
        << "a null text never reaches the engine";
    Journal().enabled = false;

    // The same setter that threw for null accepts an empty string, so callers must keep the two
    // apart.
    info->SetCourseName(std::string());
    EXPECT_TRUE(gchost::CopyPacket(info->Pointer())->Has("CourseName")) << "the empty text is a text";
}

}  // namespace
}  // namespace gamecore
