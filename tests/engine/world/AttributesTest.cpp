// Attribute collections and the typed readers: defaults for absent values, values read
// back, inheritance through parent records, class derivation and loading.

#include <gtest/gtest.h>

#include "engine/world/AttributeReader.h"
#include "engine/world/Gameplay.h"
#include "support/ModuleFixture.h"
#include "world/AttributeDatabase.h"
#include "world/Vectors.h"
#include "engine/world/WorldTestSupport.h"

namespace gamecore {
namespace {

using namespace gamecore::attrib;
using gchost::AttributeType;
using testing::AddRecord;
using testing::kGameplayClass;
using testing::SetPlain;

// Checks typed reads of attribute values against records set up in a simulated world. A test adds
// records to the world's database, opens a collection by class key and record key, loads it and
// reads through the Read functions. A value is looked for in the record and then along its
// parents; if none turns up the reader returns a default, except for text, which throws. Other
// tests cover derivation, delayed loading and the gameplay facade built on such collections.
// Records must exist and the load must have finished before a read can find anything.
constexpr uint32_t kBool = 0x1001, kInt = 0x1002, kFloat = 0x1003, kText = 0x1004, kKey = 0x1005, kVector = 0x1006,
                   kStringKey = 0x1007, kArray = 0x1008;

struct AttributesTest : testing::ModuleTest {
    // With load set to false the collection is created but left unloaded, for tests that need that
    // state or call LoadSync themselves. Load may also finish later: while loadDelayFrames is 2,
    // the result becomes valid only after two AdvanceLoads calls.
    static std::shared_ptr<GameCore::InternalCollection> Open(uint32_t key, bool load = true) {
        auto collection = std::make_shared<GameCore::InternalCollection>(kGameplayClass, key);
        if (load) collection->Load();
        return collection;
    }
    /// A record holding one element of every kind.
    static void AddFullRecord(uint32_t key) {
        auto& db = gchost::TheWorld().attributes;
        gchost::HostRecord& record = AddRecord(key);
        SetPlain<uint8_t>(record, kBool, AttributeType::Bool, 1);
        SetPlain<int32_t>(record, kInt, AttributeType::Int32, -7);
        SetPlain<float>(record, kFloat, AttributeType::Float, 2.5f);
        gchost::HostAttribute& text = db.AddAttribute(record, kText, AttributeType::Text, 1);
        text.texts[0] = "docks";
        // Taken after the assignment, since assigning to the string may move its characters.
        const char* address = text.texts[0].c_str();
        // A text cell holds the address of the characters, not the characters themselves. The
        // string in texts[0] must therefore not be changed or moved while the record is in use.
        std::memcpy(text.cells[0].bytes.data(), &address, sizeof address);
        static_cast<gchost::HostCollectionKey*>(db.AddAttribute(record, kKey, AttributeType::CollectionKey, 1).values[0])->key = 0xabc;
        auto* vector = static_cast<gchost::HostVector3*>(db.AddAttribute(record, kVector, AttributeType::Vector, 1).values[0]);
        vector->x = 1, vector->y = 2, vector->z = 3;
        auto* stringKey = static_cast<gchost::HostStringKey*>(db.AddAttribute(record, kStringKey, AttributeType::StringKey, 1).values[0]);
        stringKey->key = 0x5151;
        // Three elements with no values set: the tests read only the length of this attribute.
        db.AddAttribute(record, kArray, AttributeType::UInt32, 3);
    }
};

TEST_F(AttributesTest, AbsentValuesReadAsTheirDefaults) {
    AddRecord(0x100);  // a record without attributes
    AddFullRecord(0x200);
    // One way for a value to be absent; every reader is then tried with the same record and index.
    struct Case {
        const char* name;
        uint32_t record;
        bool load;
        uint32_t index;
    };
    // Record 0x200 holds every kind, so in its two rows only the missing load or the index can
    // make a value absent. The scalar and record attributes have one element each, which puts
    // index 1 just past the end.
    const Case cases[] = {
        {"no such record", 0x999, true, 0},
        {"no such attribute", 0x100, true, 0},
        {"record not loaded", 0x200, false, 0},
        {"index past the end", 0x200, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto record = Open(c.record, c.load);
        EXPECT_FALSE(ReadBoolean(record, kBool, c.index));
        EXPECT_EQ(ReadInt32(record, kInt, c.index), 0);
        EXPECT_EQ(ReadUInt32(record, kInt, c.index), 0u);
        EXPECT_EQ(ReadSingle(record, kFloat, c.index), 0.0f);
        // Record values: a facade over a null pointer, never a null reference.
        auto key = ReadRecord<GCollectionKey>(record, kKey, c.index);
        // Fatal on failure, because the next lines dereference the facade.
        ASSERT_NE(key.get(), nullptr);
        EXPECT_EQ(key->Pointer(), nullptr);
        // Reading through a facade over a null pointer gives zero instead of failing.
        EXPECT_EQ(key->GetCollectionKey(), 0u);
        auto vector = ReadRecord<GameCore::Math::Vector3>(record, kVector, c.index);
        ASSERT_NE(vector.get(), nullptr);
        EXPECT_EQ(vector->get_x(), 0.0f);
        EXPECT_EQ(ReadRecord<GameCore::StringKey>(record, kStringKey, c.index)->GetKey(), 0u);
        // An absent text is the null-reference error.
        EXPECT_THROW(ReadText(record, kText, c.index), NullReferenceError);
        // ReadLength takes no index, so the row with index 1 reads a loaded record whose array has
        // length 3, not 0.
        if (c.index == 0) {
            EXPECT_EQ(ReadLength(record, kArray), 0u);
        }
    }
}

TEST_F(AttributesTest, PresentValuesReadBack) {
    AddFullRecord(0x200);
    auto record = Open(0x200);
    EXPECT_TRUE(record->IsValid());
    EXPECT_TRUE(ReadBoolean(record, kBool));
    EXPECT_EQ(ReadInt32(record, kInt), -7);
    EXPECT_EQ(ReadSingle(record, kFloat), 2.5f);
    EXPECT_EQ(ReadText(record, kText), "docks");
    EXPECT_EQ(ReadRecord<GCollectionKey>(record, kKey)->GetCollectionKey(), 0xabcu);
    auto vector = ReadRecord<GameCore::Math::Vector3>(record, kVector);
    EXPECT_EQ(vector->get_x(), 1.0f);
    EXPECT_EQ(vector->get_y(), 2.0f);
    EXPECT_EQ(vector->get_z(), 3.0f);
    EXPECT_EQ(ReadRecord<GameCore::StringKey>(record, kStringKey)->GetKey(), 0x5151u);
    EXPECT_EQ(ReadLength(record, kArray), 3u);
    // Two facades over the same storage are equal and read the same value.
    auto again = ReadRecord<GCollectionKey>(record, kKey);
    EXPECT_TRUE(again == ReadRecord<GCollectionKey>(record, kKey));
    // Storage stays put: the engine answers the same address every time.
    EXPECT_EQ(record->GetAttributePointer(kInt, 0), record->GetAttributePointer(kInt, 0));
    // Views into storage are never released; the attribute handles Get made are, once.
    EXPECT_EQ(gchost::TheWorld().objects.Live("Attribute"), 0u);
    // With none left alive, a count of 1 means that all the reads above made a single handle
    // between them. A reader that starts to make its own handle changes this number.
    EXPECT_EQ(gchost::TheWorld().objects.Released("Attribute"), 1u);
    vector.reset();
    again.reset();
    // The facades are gone, yet the vector is still alive because the record's storage owns it;
    // the same holds for the key below.
    EXPECT_EQ(gchost::TheWorld().objects.Live("Vector3"), 1u);
    EXPECT_EQ(gchost::TheWorld().objects.Live("GCollectionKey"), 1u);
    EXPECT_EQ(gchost::TheWorld().objects.BadReleases(), 0u);
}

// Here the attribute is present and only the address in its cell is null. The outcome is the same
// error as for an absent text.
TEST_F(AttributesTest, NullTextAddressIsTheNullReferenceError) {
    gchost::HostRecord& record = AddRecord(0x300);
    gchost::TheWorld().attributes.AddAttribute(record, kText, AttributeType::Text, 1);
    const char* null = nullptr;
    // Written explicitly so that the test does not depend on what a new cell contains.
    std::memcpy(record.Local(kText)->cells[0].bytes.data(), &null, sizeof null);
    EXPECT_THROW(ReadText(Open(0x300), kText), NullReferenceError);
}

TEST_F(AttributesTest, ParentRecordsLendTheirAttributesAndCyclesEnd) {
    gchost::HostRecord& base = AddRecord(0x10);
    SetPlain<float>(base, kFloat, AttributeType::Float, 9.0f);
    // The second argument is the parent's key: record 0x11 inherits from 0x10.
    gchost::HostRecord& child = AddRecord(0x11, 0x10);
    SetPlain<int32_t>(child, kInt, AttributeType::Int32, 4);
    auto record = Open(0x11);
    EXPECT_EQ(ReadSingle(record, kFloat), 9.0f);
    EXPECT_EQ(ReadInt32(record, kInt), 4);
    EXPECT_TRUE(record->Get(kFloat)->IsInherited());
    EXPECT_FALSE(record->Get(kInt)->IsInherited());
    EXPECT_EQ(record->GetParent(), 0x10u);
    // Only the integer counts; the float is readable through the record but belongs to its parent.
    EXPECT_EQ(record->LocalAttribCount(), 1u);

    // A cycle of parents (0x20 -> 0x21 -> 0x20): lookups and derivation tests end.
    AddRecord(0x20, 0x21);
    AddRecord(0x21, 0x20);
    auto looped = Open(0x20);
    // Neither record in the cycle has this attribute, so the default can come back only if the
    // search stops by itself.
    EXPECT_EQ(ReadInt32(looped, kInt), 0);
    EXPECT_TRUE(looped->IsDerivedFrom(0x21));
    // 0x22 is outside the cycle, so this answer too needs the walk to end.
    EXPECT_FALSE(looped->IsDerivedFrom(0x22));

    // A long chain whose last record points back to the first: longer walks end as well.
    for (uint32_t key = 0x30; key < 0x3c; ++key) AddRecord(key, key == 0x3b ? 0x30 : key + 1);
    // The loop made twelve records, 0x30 to 0x3b, and the value sits on the last one, eleven
    // parent steps from the first. A search that gave up earlier would read 0.
    SetPlain<int32_t>(*gchost::TheWorld().attributes.Find(kGameplayClass, 0x3b), kInt, AttributeType::Int32, 12);
    auto chain = Open(0x30);
    EXPECT_EQ(ReadInt32(chain, kInt), 12);
    // No record in the chain has a float, so the search passes all twelve and must then stop
    // instead of starting round again.
    EXPECT_EQ(ReadSingle(chain, kFloat), 0.0f);
    EXPECT_TRUE(chain->IsDerivedFrom(0x3b));
    // One past the last key of the chain, so no record in it matches.
    EXPECT_FALSE(chain->IsDerivedFrom(0x3c));
}

TEST_F(AttributesTest, DerivationFollowsClassesAndParents) {
    auto& db = gchost::TheWorld().attributes;
    uint32_t region = db.DeclareClass("copregion", 0x82fe21d1, kGameplayClass).key;
    // Puts three classes in a line: 0x77 derives from the region class, which derives from the
    // gameplay class.
    db.DeclareClass("bigregion", 0x77, region);
    // Parents are linked by key, so 0x501 can be named here before its record is added.
    db.AddRecord(0x77, 0x500).parentKey = 0x501;
    db.AddRecord(0x77, 0x501);
    // Built directly because Open always uses the gameplay class.
    auto record = std::make_shared<GameCore::InternalCollection>(0x77, 0x500);
    record->Load();
    // The key may name a class or a record; IsDerivedFrom takes both through the same argument.
    struct Case {
        uint32_t key;
        bool derived;
    } const cases[] = {{0x77, true}, {0x82fe21d1, true}, {kGameplayClass, true}, {0x500, true}, {0x501, true}, {0x3bab94e3, false}};
    for (const Case& c : cases) EXPECT_EQ(record->IsDerivedFrom(c.key), c.derived) << std::hex << c.key;
    EXPECT_EQ(record->GetClass(), 0x77u);
    EXPECT_EQ(record->GetCollection(), 0x500u);
}

TEST_F(AttributesTest, LoadingIsAsynchronousWhenTheWorldSaysSo) {
    AddRecord(0x40);
    // Must be set before Open, which already starts the load.
    gchost::TheWorld().attributes.loadDelayFrames = 2;
    auto record = Open(0x40);
    EXPECT_FALSE(record->IsValid());
    gchost::AdvanceLoads();
    // One of the two frames has passed, so the record is still not valid.
    EXPECT_FALSE(record->IsValid());
    gchost::AdvanceLoads();
    EXPECT_TRUE(record->IsValid());

    auto sync = Open(0x40, false);
    // The delay of 2 still applies to the world, but LoadSync makes the record valid without any
    // AdvanceLoads call.
    sync->LoadSync();
    EXPECT_TRUE(sync->IsValid());
    sync->Unload();
    EXPECT_FALSE(sync->IsValid());

    // A record that does not exist stays invalid after either load.
    auto missing = Open(0x41, false);
    missing->LoadSync();
    EXPECT_FALSE(missing->IsValid());
    // Releasing a collection with a load pending cancels the load.
    auto pending = Open(0x40);
    // Kept only to ask the world about the object after its facade is gone.
    void* pointer = pending->Pointer();
    pending.reset();
    EXPECT_EQ(gchost::TheWorld().objects.Get<gchost::HostCollection>(pointer), nullptr);
    gchost::AdvanceLoads();
    // A single advance could not have finished a load with a delay of 2, so an empty list means
    // that the load was dropped with its collection.
    EXPECT_TRUE(gchost::TheWorld().pendingLoads.empty());
}

TEST_F(AttributesTest, GameplayRecordsFindInstancesOrLoadRecords) {
    gchost::HostRecord& record = AddRecord(0x60);
    // Only the rotation is stored, so the other getters below show their defaults.
    SetPlain<float>(record, Attrib::Gen::gameplay::kRotation, AttributeType::Float, 1.25f);
    // Not placed: a new owned collection, loaded at once.
    GameCore::Data::Collection loaded(0x60u);
    EXPECT_EQ(loaded.get_Rotation(), 1.25f);
    EXPECT_EQ(loaded.get_TimeLimit(), 0.0f);
    EXPECT_FALSE(loaded.get_RoadblockFlag1());
    EXPECT_EQ(loaded.GetChildCount(), 0u);
    EXPECT_TRUE(loaded.GetInternalCollection()->Owned());
    // Placed: the catalogue's instance, unowned.
    gchost::TheWorld().instances.Place(kGameplayClass, 0x60, gchost::kEvent);
    // Same key as before, but the record now has a placed instance, and construction picks that
    // over a new collection.
    GameCore::Data::Collection placed(0x60u);
    EXPECT_FALSE(placed.GetInternalCollection()->Owned());
    EXPECT_NE(std::dynamic_pointer_cast<GameCore::InternalInstance>(placed.GetInternalCollection()), nullptr);
    // The instance reads its attributes from the same record, so the value is unchanged.
    EXPECT_EQ(placed.get_Rotation(), 1.25f);
    // From a key value.
    GameCore::Data::Collection byKey(std::make_shared<GCollectionKey>(0x60u));
    EXPECT_EQ(byKey.GetCollection(), 0x60u);
    // Null holders fail with the null-reference error.
    EXPECT_THROW(GameCore::Data::Collection(std::shared_ptr<GCollectionKey>()), NullReferenceError);
    // The braces matter: with empty parentheses this line would declare a function. Unlike the
    // null key above, a null collection is accepted here and fails only when a getter uses it.
    GameCore::Data::Collection empty(std::shared_ptr<GameCore::InternalCollection>{});
    EXPECT_THROW(empty.get_Rotation(), NullReferenceError);
    EXPECT_THROW(empty.GetCollection(), NullReferenceError);
}

TEST_F(AttributesTest, NullTextArgumentFailsBeforeTheEngineIsCalled) {
    // Recording has to be on before the call, or the zero count below would prove nothing.
    Journal().enabled = true;
    EXPECT_THROW(GameCore::InternalCollection::Hash(std::nullopt), NullReferenceError);
    EXPECT_EQ(Journal().Count("Hash__134"), 0u);
    // Comes after the count because this call does have a text to hash. The result must agree with
    // the world's own hash of the same text.
    EXPECT_EQ(GameCore::InternalCollection::Hash(std::string("gameplay")), gchost::Hash32("gameplay"));
}

}  // namespace
}  // namespace gamecore
