// The attribute database's lookups by collection key alone: a key that several classes
// use, derived classes, and neighbouring keys that must not be confused.

#include <gtest/gtest.h>

#include "world/AttributeDatabase.h"
#include "world/World.h"

namespace gchost {
namespace {

struct AttributeDatabaseTest : ::testing::Test {
    void SetUp() override { ResetWorld(); }
    void TearDown() override { ResetWorld(); }
    AttributeDatabase& Db() { return TheWorld().attributes; }
};

TEST_F(AttributeDatabaseTest, RecordsFoundByCollectionKeyInClassOrder) {
    Db().DeclareClass("base", 0x50, 0);
    Db().DeclareClass("derived", 0x90, 0x50);
    Db().DeclareClass("unrelated", 0x20, 0);
    // Added out of class order, with neighbouring collection keys on either side.
    HostRecord& derived = Db().AddRecord(0x90, 7);
    HostRecord& unrelated = Db().AddRecord(0x20, 7);
    Db().AddRecord(0x10, 6);
    Db().AddRecord(0x10, 8);
    HostRecord& other = Db().AddRecord(0xFFFFFFFF, 0xFFFFFFFF);

    EXPECT_EQ(Db().FindAnyClass(7), &unrelated) << "the first class in key order";
    EXPECT_EQ(Db().FindAnyClass(0xFFFFFFFF), &other);
    EXPECT_EQ(Db().FindAnyClass(9), nullptr);
    EXPECT_EQ(Db().FindAnyClass(0), nullptr);
    EXPECT_EQ(Db().FindDerived(0x50, 7), &derived) << "a record of a derived class";
    EXPECT_EQ(Db().FindDerived(0x20, 7), &unrelated) << "the exact class first";
    EXPECT_EQ(Db().FindDerived(0x50, 6), nullptr) << "a class that derives from nothing asked";
    EXPECT_EQ(Db().FindDerived(0x50, 9), nullptr);
    EXPECT_EQ(&Db().AddRecord(0x20, 7), &unrelated) << "adding a record again keeps the one there";
    EXPECT_EQ(Db().RecordCount(), 5u);
}

}  // namespace
}  // namespace gchost
