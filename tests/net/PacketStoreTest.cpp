// The host's packet store as the module sees it: lines belong to their packet and go with
// Reset, record-valued reads are copies the reader owns, reward parts are copied when
// added, a packet handed over is copied at once, and a packet prints as text and JSON.

#include <gtest/gtest.h>

#include <climits>
#include <nlohmann/json.hpp>

#include "net/Accolades.h"
#include "net/ArbitratedPacket.h"
#include "net/Callbacks.h"
#include "gameplay/TimeSpan.h"
#include "net/LivePacket.h"
#include "support/ModuleFixture.h"
#include "world/PacketStore.h"

namespace gamecore {
namespace {

struct PacketStoreTest : testing::ModuleTest {};

// Lines are followed through the host's own copy of the packet and its count of live records, so
// the test does not rely on the wrappers to report on themselves.
TEST_F(PacketStoreTest, LinesBelongToTheirPacketAndResetDropsThem) {
    auto packet = std::make_shared<Interop::TeamEscapeArbitratedPacket>();
    for (int i = 0; i < 3; ++i) {
        auto line = packet->CreateEntrantArbitratedPacket();
        ASSERT_NE(line, nullptr);
        // The wrapper only refers to a line that the packet owns. It goes away at the end of each
        // pass, yet all three lines are still in the packet afterwards.
        EXPECT_FALSE(line->Owned());
        line->set_Rank(static_cast<uint32_t>(i + 1));
        line->set_Strikes(i);
    }
    packet->set_Strikes(3);
    auto copy = gchost::CopyPacket(packet->Pointer());
    ASSERT_EQ(copy->lines.size(), 3u);
    EXPECT_EQ(copy->lines[2].className, "Interop.TeamEscapeEntrantArbitratedPacket");
    EXPECT_EQ(copy->lines[2].Int("Rank"), 3);

    // Reset is called through the base type, as code that handles any packet would do, and must
    // still reach the derived class. The base version alone would not be the one that drops these
    // lines.
    std::shared_ptr<Interop::ArbitratedPacket> base = packet;
    Journal().enabled = true;
    base->Reset();
    Journal().enabled = false;
    EXPECT_EQ(Journal().Count("TeamEscapeArbitratedPacket__Reset__764"), 1u) << "the class's own reset";
    EXPECT_EQ(Journal().Count("Interop__ArbitratedPacket__Reset"), 0u) << "never the base's";
    // Copied again because the first copy shows the packet as it was before the reset.
    copy = gchost::CopyPacket(packet->Pointer());
    EXPECT_TRUE(copy->lines.empty());
    EXPECT_EQ(packet->get_Strikes(), 0) << "a reset packet reads 0";
    // Four records were alive before the reset, the packet and its three lines; the packet itself
    // stays usable.
    EXPECT_EQ(gchost::LiveRecords(), 1u) << "the lines went with the reset";
    // Both pointers share one wrapper, so the host's record is released only when the second of
    // them lets go.
    base.reset();
    packet.reset();
    EXPECT_EQ(gchost::LiveRecords(), 0u);
}

// Two kinds of access are set apart here: GetVehicleInfo gives a view into the line, where writes
// take effect, while get_Handling gives a separate record that the caller must release.
TEST_F(PacketStoreTest, RecordValuedReadsAreCopiesTheReaderOwns) {
    auto line = std::make_shared<Interop::RouteEntrantArbitratedPacket>();
    auto vehicle = line->GetVehicleInfo();
    ASSERT_NE(vehicle, nullptr);
    EXPECT_FALSE(vehicle->Owned());
    auto handling = std::make_shared<Interop::PerformanceInfo>();
    handling->set_Rating(650);
    vehicle->set_Handling(handling);
    handling->set_Rating(1);  // the vehicle keeps what it was given
    // Released before the reads, so the rating of 650 can come only from the vehicle's own record
    // and not from the one passed in.
    handling.reset();

    auto first = vehicle->get_Handling();
    auto second = vehicle->get_Handling();
    EXPECT_TRUE(first->Owned());
    EXPECT_NE(first->Pointer(), second->Pointer()) << "a distinct copy on every read";
    EXPECT_EQ(first->get_Rating(), 650);
    first.reset();
    second.reset();
    EXPECT_EQ(gchost::CopyPacket(vehicle->Pointer())->Part("Handling")->Int("Rating"), 650) << "the vehicle's own record survives";

    // Durability was not set before, so this also runs the clearing of a part that is not there.
    vehicle->set_Durability(nullptr);
    vehicle->set_Handling(nullptr);
    EXPECT_EQ(gchost::CopyPacket(vehicle->Pointer())->Part("Handling"), nullptr) << "a null record clears it";
    // The getter answers with a record even for a part that does not exist, so callers can chain a
    // read without a null check. The host's copy, by contrast, shows a missing part as null.
    EXPECT_EQ(vehicle->get_Acceleration()->get_Rating(), 0) << "a record never written reads as a new one";

    // Lines can nest: the powerup is a line of the entrant line, which is itself a line type of
    // the route packet.
    auto powerup = line->CreatePowerup();
    powerup->set_Count(2);
    EXPECT_EQ(gchost::CopyPacket(line->Pointer())->lines.size(), 1u);
    // The views are dropped before the line that owns their records. Their release must do nothing
    // in the host, which the zero count of bad releases confirms; a view that released its record
    // would show up there.
    vehicle.reset();
    powerup.reset();
    line.reset();
    EXPECT_EQ(gchost::LiveRecords(), 0u);
    EXPECT_EQ(World().objects.BadReleases(), 0u);
}

TEST_F(PacketStoreTest, APursuitPacketHasOneLineItsEntrant) {
    auto packet = std::make_shared<Interop::PursuitArbitratedPacket>();
    // The wrapper is a temporary that is gone after this statement, while the heat it wrote stays
    // in the packet's record.
    packet->CreateEntrantArbitratedPacket()->set_Heat(2.5f);
    auto entrant = packet->get_Entrant();
    EXPECT_TRUE(entrant->Owned()) << "handed over to the caller";
    EXPECT_FLOAT_EQ(entrant->get_Heat(), 2.5f);
    // This changes the caller's copy alone. The packet sees 4.0 only after set_Entrant writes the
    // copy back.
    entrant->set_Heat(4.0f);
    packet->set_Entrant(entrant);
    EXPECT_FLOAT_EQ(packet->get_Entrant()->get_Heat(), 4.0f);
    packet->set_Entrant(packet->get_Entrant());  // its own copy given back
    // Every request makes its line anew: the reset leaves no line of the previous one.
    static_cast<Interop::ArbitratedPacket&>(*packet).Reset();
    auto emptied = gchost::CopyPacket(packet->Pointer());
    EXPECT_EQ(emptied->Part("Entrant"), nullptr);
    EXPECT_TRUE(emptied->lines.empty());
    EXPECT_EQ(gchost::LiveRecords("Interop.PursuitEntrantArbitratedPacket"), 1u) << "only the caller's own copy";
    entrant.reset();
    packet.reset();
    EXPECT_EQ(gchost::LiveRecords(), 0u);
}

// One part object is refilled and added twice, the way a caller may build several reward lines. If
// the packet kept a reference, both lines would show the tokens and the value 5.
TEST_F(PacketStoreTest, AccoladesKeepACopyOfEachRewardPartAsAdded) {
    auto accolades = std::make_shared<Interop::Accolades>();
    auto part = std::make_shared<Interop::RewardPart>();
    part->SetCategory(std::string("Pursuit"));
    part->SetName(Interop::RewardLineName("Busted", Interop::RewardLine::kReputation));
    part->SetType(std::string(Interop::RewardLineType(Interop::RewardLine::kReputation)));
    part->set_Value(100);
    accolades->AddRewardParts(part);
    part->SetName(Interop::RewardLineName("Busted", Interop::RewardLine::kTokens));
    part->SetType(std::string(Interop::RewardLineType(Interop::RewardLine::kTokens)));
    part->set_Value(5);
    accolades->AddRewardParts(part);
    // A null part adds no line, so the count below stays at two.
    accolades->AddRewardParts(nullptr);
    // Released before the lines are read, so they must stand on their own.
    part.reset();

    auto copy = gchost::CopyPacket(accolades->Pointer());
    ASSERT_EQ(copy->lines.size(), 2u);
    EXPECT_EQ(copy->lines[0].Text("Name"), "REWARD_TYPE_Busted_REP");
    EXPECT_EQ(copy->lines[0].Text("Type"), "rep");
    EXPECT_EQ(copy->lines[0].Text("Category"), "Pursuit");
    EXPECT_EQ(copy->lines[0].Int("Value"), 100);
    EXPECT_EQ(copy->lines[1].Text("Name"), "REWARD_TYPE_Busted_TOKEN");
    EXPECT_EQ(copy->lines[1].Text("Type"), "tokens");
    EXPECT_EQ(copy->lines[1].Text("Category"), "Pursuit") << "the category written once serves both lines";
    EXPECT_EQ(copy->lines[1].Int("Value"), 5);
}

TEST_F(PacketStoreTest, RewardLineNames) {
    using Interop::RewardLine;
    // The name is placed unchanged between the prefix and a suffix chosen by the line's kind. The
    // suffix is not the type word: tokens end in TOKEN, while the type text is "tokens".
    EXPECT_EQ(Interop::RewardLineName("TopenCap", RewardLine::kReputation), "REWARD_TYPE_TopenCap_REP");
    EXPECT_EQ(Interop::RewardLineName("PowerupBonus", RewardLine::kTokens), "REWARD_TYPE_PowerupBonus_TOKEN");
    // None gives empty text for both kinds, not a name with None in it.
    EXPECT_EQ(Interop::RewardLineName("None", RewardLine::kReputation), "");
    EXPECT_EQ(Interop::RewardLineName("None", RewardLine::kTokens), "");
    EXPECT_EQ(Interop::RewardLineName("33", RewardLine::kTokens), "REWARD_TYPE_33_TOKEN") << "an unnamed value by its digits";
}

// The packet lives in an inner block, so it is released before the host's copy is examined.
// Whatever is read afterwards must have been taken during Respond.
TEST_F(PacketStoreTest, RespondCopiesThePacketAtOnce) {
    void* callbackPointer = gchost::MakeCallback();
    auto callback = Interop::ICallback::FromPointer(callbackPointer);
    {
        auto packet = std::make_shared<Interop::RouteLivePacket>();
        packet->Reset();
        packet->set_NumLaps(2);
        auto line = packet->CreateEntrantLivePacket();
        line->SetPersonaName(std::string("Bull"));
        line->set_Rank(1);
        // 61 seconds does not fit into the seconds field alone: the copy shows 1 in Minutes, and
        // the JSON shows 61.0 in TotalSeconds for the same span.
        GameCore::TimeSpan::CopyTo(TimeSpan(61 * TimeSpan::kTicksPerSecond), line->GetLapTime());
        callback->Respond(packet);
    }
    // A null packet still counts as a response: it is recorded as an entry without a value, which
    // makes two entries in all.
    callback->Respond(nullptr);
    EXPECT_EQ(gchost::LiveRecords(), 0u) << "the module released its packet right after";

    auto* own = gchost::FindCallback(callbackPointer);
    ASSERT_EQ(own->received.size(), 2u);
    ASSERT_TRUE(own->received[0].has_value());
    // This refers to the entry inside the callback's list, so the callback is released only at the
    // end, after the text and JSON checks.
    const gchost::RecordData& packet = *own->received[0];
    EXPECT_EQ(packet.Int("NumLaps"), 2);
    ASSERT_EQ(packet.lines.size(), 1u);
    EXPECT_EQ(packet.lines[0].Text("PersonaName"), "Bull");
    EXPECT_EQ(packet.lines[0].Part("LapTime")->Int("Minutes"), 1);
    EXPECT_FALSE(own->received[1].has_value()) << "a null packet";
    ASSERT_EQ(World().packets.responses.size(), 2u);
    EXPECT_EQ(World().packets.responses[0].callbackClass, "Interop.ICallback");

    const std::string text = gchost::ToText(packet);
    EXPECT_NE(text.find("Interop.RouteLivePacket\n  NumLaps = 2\n"), std::string::npos) << text;
    EXPECT_NE(text.find("line 1: Interop.RouteEntrantLivePacket"), std::string::npos) << text;
    EXPECT_NE(text.find("PersonaName = \"Bull\""), std::string::npos) << text;
    const nlohmann::json json = gchost::ToJson(packet);
    EXPECT_EQ(json["class"], "Interop.RouteLivePacket");
    EXPECT_EQ(json["fields"]["NumLaps"], 2);
    EXPECT_EQ(json["lines"][0]["fields"]["PersonaName"], "Bull");
    EXPECT_EQ(json["lines"][0]["parts"]["LapTime"]["fields"]["TotalSeconds"], 61.0);
    gchost::ReleaseCallback(callbackPointer);
}

TEST_F(PacketStoreTest, UnknownAndNullPointersAreAnsweredWithZero) {
    // The address of a local variable is a valid pointer that the store did not hand out, so it
    // stands for an unknown record without being null.
    int notARecord = 0;
    // Wrapping the pointer succeeds, and the failure shows only on use: the write is dropped, the
    // number reads 0, and calls that return a record give null. Callers of the Create and Get
    // methods must therefore be ready for null.
    auto bogus = Interop::RouteArbitratedPacket::FromPointer(&notARecord);
    bogus->set_NumLaps(3);
    EXPECT_EQ(bogus->get_NumLaps(), 0);
    EXPECT_EQ(bogus->CreateEntrantArbitratedPacket(), nullptr);
    EXPECT_EQ(bogus->GetEventTimeout(), nullptr);
    EXPECT_FALSE(gchost::CopyPacket(&notARecord).has_value());
    EXPECT_FALSE(gchost::CopyPacket(nullptr).has_value());
    // One record read through another class's getter of the same name and another type.
    auto figure = std::make_shared<Interop::PerformanceInfo>();
    figure->set_Percentage(1e30f);
    // Converting a float beyond the integer's range is undefined in C++, so the store must limit
    // 1e30 to INT32_MAX before it converts.
    EXPECT_EQ(gchost::packetstore::GetField<int32_t>(figure->Pointer(), "Percentage"), INT32_MAX) << "clamped, never undefined";
    // The tag makes this wrapper the owner, so dropping it asks the host to release the pointer.
    // The wrapper from FromPointer above claims no ownership, hence a count of exactly one.
    auto owned = std::make_shared<Interop::VehicleInfo>(Vornic::ExposeTag_InitOwned{}, &notARecord);
    owned.reset();
    EXPECT_EQ(World().objects.BadReleases(), 1u) << "an unknown release is refused and counted";
}

}  // namespace
}  // namespace gamecore
