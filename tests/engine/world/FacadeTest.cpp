// Facade equality and release order over the world facades.

#include <gtest/gtest.h>

#include <functional>
#include <typeinfo>
#include <vector>

#include "engine/world/BehaviorContainer.h"
#include "engine/world/BlackBoard.h"
#include "engine/world/GCollectionKey.h"
#include "engine/world/Gameplay.h"
#include "engine/world/InternalInstance.h"
#include "engine/world/WorldTestSupport.h"
#include "support/ModuleFixture.h"
#include "types/Vectors.h"

namespace gamecore {
namespace {

struct FacadeTest : testing::ModuleTest {};

// Two notions of equality are compared. The == operator on the references looks at the engine
// pointer, while Equals also asks for the same class.
TEST_F(FacadeTest, EqualityFollowsThePointerAndEqualsTheClass) {
    // Two elements give two addresses that are certain to differ. Nothing is read from them.
    int storage[2];
    void* p = &storage[0];
    void* q = &storage[1];
    using Vornic::ExposeTag_InitOwned;
    using Vornic::ExposeTag_InitUnowned;
    EXPECT_EQ(GCollectionKey::FromPointer(nullptr), nullptr);
    auto a = GCollectionKey::FromPointer(p);
    auto b = GCollectionKey::FromPointer(p);
    auto other = GCollectionKey::FromPointer(q);
    // Built by constructor because FromPointer answers a null reference for a null pointer, and
    // this row needs a real facade that holds null.
    auto overNull = std::make_shared<GCollectionKey>(ExposeTag_InitUnowned{}, nullptr);
    auto stringKey = GameCore::StringKey::FromPointer(p);
    auto instance = GameCore::InternalInstance::FromPointer(p);
    auto trigger = GameCore::InternalTrigger::FromPointer(p);
    std::shared_ptr<GCollectionKey> none;

    struct Case {
        const char* name;
        std::shared_ptr<Vornic::ExposedCommonBase> left, right;
        bool same, equals;
    };
    // A facade around null is not equal to a null reference, since the one is an object and the
    // other is not. Two null references are equal.
    const Case cases[] = {
        {"two FromPointer over one pointer", a, b, true, true},
        {"different pointers", a, other, false, false},
        {"different classes, one pointer", a, stringKey, true, false},
        {"subclass and base, one pointer", instance, trigger, true, false},
        {"null pointer facade and null reference", overNull, none, false, false},
        {"two null references", none, nullptr, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.left == c.right, c.same);
        // Checked in both directions, so the operator cannot treat its two sides differently when
        // one is null.
        EXPECT_EQ(c.right == c.left, c.same);
        // Equals is a member call and needs an object on the left; a null right side is allowed
        // and is compared as null.
        if (c.left) {
            EXPECT_EQ(c.left->Equals(c.right.get()), c.equals);
        }
        if (c.left && c.right && c.same) {
            // Facades that compare equal must hash alike, and this includes the pairs of different
            // classes over one pointer.
            EXPECT_EQ(c.left->GetHashCode(), c.right->GetHashCode());
        }
    }
    // The hash is the pointer cut to its low 32 bits.
    EXPECT_EQ(a->GetHashCode(), static_cast<int32_t>(reinterpret_cast<uintptr_t>(p)));
    // An owned facade and an unowned one over the same engine object.
    auto owned = std::make_shared<GCollectionKey>(5u);
    auto view = GCollectionKey::FromPointer(owned->Pointer());
    EXPECT_TRUE(owned == view);
    EXPECT_TRUE(owned->Equals(view.get()));
    EXPECT_EQ(view->GetCollectionKey(), 5u);
    // Switched on after both facades exist, so the journal holds their releases and not their
    // making.
    Journal().enabled = true;
    view.reset();  // unowned: releases nothing
    EXPECT_TRUE(Journal().entries.empty());
    owned.reset();
    ASSERT_EQ(Journal().entries.size(), 1u);  // released once, with its pointer
    EXPECT_EQ(Journal().entries[0].name, "GCollectionKey__838");
    EXPECT_NE(Journal().entries[0].arguments, "null");
}

// A derived facade releases through a chain of functions, one for each class level that has one.
// The first call gets the engine pointer and frees the object; the base calls follow with null, so
// the same object is not freed twice.
TEST_F(FacadeTest, OwnedFacadesReleaseMostDerivedFirstThenBasesWithNull) {
    // The rows that look up or wrap key 0x70 need an instance placed under it.
    gchost::TheWorld().instances.Place(testing::kGameplayClass, 0x70, gchost::kTrigger);
    struct Case {
        const char* name;
        std::function<std::shared_ptr<Vornic::ExposedCommonBase>()> make;
        std::vector<std::string> releases;  // in order; the first gets the pointer, the rest null
    };
    const Case cases[] = {
        {"character", [] { return std::make_shared<GameCore::Character>(1u, 2u); },
         {"GameCore__Character___Character__26", "GameCore__InternalInstance__166", "GameCore__InternalCollection__111"}},
        {"collection", [] { return std::make_shared<GameCore::InternalCollection>(testing::kGameplayClass, 0x70u); },
         {"GameCore__InternalCollection__111"}},
        {"collection key", [] { return std::make_shared<GCollectionKey>(0x70u); }, {"GCollectionKey__838"}},
        {"instance iterator", [] { return std::make_shared<GameCore::InstanceIterator>(2u); }, {"GameCore__InstanceIterator__99"}},
        {"behaviour container",
         [] { return std::make_shared<GameCore::InternalBehaviorContainer>(GameCore::InstanceCatalog::Get()->Find(0x70)); },
         {"GameCore__InternalBehaviorContainer___InternalBehaviorContainer__107"}},
        {"catalogue instance (unowned)", [] { return GameCore::InstanceCatalog::Get()->Find(0x70); }, {}},
        {"math vector", [] { return std::make_shared<GameCore::Math::Vector3>(1.0f, 2.0f, 3.0f); },
         {"GameCore__Math__Vector3__528", "UMath__Vector3__887"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto facade = c.make();
        ASSERT_NE(facade, nullptr);
        // Saved first, because the facade is gone by the time the journal is compared.
        void* pointer = facade->Pointer();
        Journal().Clear();
        // Recording covers just the reset, so calls made while building the facade or looking up
        // an instance stay out of the list.
        Journal().enabled = true;
        facade.reset();
        Journal().enabled = false;
        // Also proves the unowned row: its list is empty, so a single release call would fail
        // here.
        ASSERT_EQ(Journal().entries.size(), c.releases.size());
        for (size_t i = 0; i < c.releases.size(); ++i) {
            EXPECT_EQ(Journal().entries[i].name, c.releases[i]);
            EXPECT_EQ(Journal().entries[i].arguments, i == 0 ? gchost::Describe(pointer) : "null");
        }
    }
    EXPECT_EQ(World().objects.BadReleases(), 0u);
    EXPECT_EQ(World().objects.Live("InternalCollection"), 0u);
    EXPECT_EQ(World().objects.Live("InternalBehaviorContainer"), 0u);
    EXPECT_EQ(World().objects.Live("InternalInstance"), 1u);  // the placed one stays
}

TEST_F(FacadeTest, SlotReadersReturnNewOwnedCopies) {
    // The slot lives in the storage of record 0x80, which belongs to the host and not to a facade.
    gchost::HostRecord& record = testing::AddRecord(0x80);
    testing::AddSlot(record, 2, "ai_board", 0x6);
    auto collection = std::make_shared<GameCore::InternalCollection>(testing::kGameplayClass, 0x80u);
    collection->Load();
    // Unowned, because the pointer leads into the record's storage. An owned facade would release
    // a slot that the record still holds.
    auto slot = std::make_shared<GameCore::BlackBoardSlot>(Vornic::ExposeTag_InitUnowned{}, collection->GetAttributePointer(0x90be9824, 0));
    auto first = slot->get_mFlags();
    auto second = slot->get_mFlags();
    EXPECT_FALSE(first == second);  // two distinct engine copies
    EXPECT_EQ(first->get_mBits(), 0x6u);
    EXPECT_EQ(second->get_mBits(), 0x6u);
    // Writes to the copy and leaves the slot alone; the flags reach storage through set_mFlags
    // below.
    first->set_mBits(0x1);
    EXPECT_EQ(slot->get_mFlags()->get_mBits(), 0x6u);  // the copy is independent
    // Copies the bits back into the slot, so the next read gives 0x1 where it gave 0x6 before.
    slot->set_mFlags(first);
    EXPECT_EQ(slot->get_mFlags()->get_mBits(), 0x1u);
    EXPECT_EQ(slot->get_mBlackBoardKey()->GetKey(), gchost::Hash32("ai_board"));
    // All facades go before the counts: the flag and key copies must be gone, while the slot
    // itself remains with its record.
    slot.reset();
    first.reset();
    second.reset();
    EXPECT_EQ(World().objects.Live("Word"), 0u);
    EXPECT_EQ(World().objects.Live("StringKey"), 0u);
    EXPECT_EQ(World().objects.Live("BlackBoardSlot"), 1u);  // storage stays
    EXPECT_EQ(World().objects.BadReleases(), 0u);
}

TEST_F(FacadeTest, NullEnginePointersAnswerZero) {
    // A facade around null may still be asked. The answers are the zero of the return type: false,
    // 0 or a null reference.
    GameCore::InternalInstance instance(Vornic::ExposeTag_InitUnowned{}, nullptr);
    EXPECT_FALSE(instance.IsValid());
    EXPECT_FALSE(instance.IsTypeOf(ObjType::kObjType_Event));
    EXPECT_EQ(instance.GetConnectionCount(), 0u);
    EXPECT_EQ(instance.GetConnectionAt(0), nullptr);
    EXPECT_EQ(instance.BehaviorOwner(), nullptr);
    EXPECT_EQ(instance.GetAttributePointer(1, 0), nullptr);
    // Get differs from its neighbours: it gives back a facade around null and not a null
    // reference, so callers can ask its length without a check.
    EXPECT_EQ(instance.Get(1)->Pointer(), nullptr);  // adopted null, length 0
    EXPECT_EQ(instance.Get(1)->GetLength(), 0u);
    GameCore::InstanceCatalog catalog(Vornic::ExposeTag_InitUnowned{}, nullptr);
    EXPECT_EQ(catalog.Find(1), nullptr);
    EXPECT_EQ(GameCore::BlackBoardSlot(Vornic::ExposeTag_InitUnowned{}, nullptr).get_mChannel(), 0);
}

TEST_F(FacadeTest, InstancesAreFoundAsInstancesAndLoadThroughTheirOwnFunctions) {
    auto& placed = World().instances.Place(testing::kGameplayClass, 0x90, gchost::kTrigger);
    // Starts unloaded, so that LoadSync below has a visible effect on IsValid.
    placed.loaded = false;
    auto found = GameCore::InstanceCatalog::Get()->Find(0x90);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(typeid(*found), typeid(GameCore::InternalInstance));  // never a subclass facade
    EXPECT_TRUE(found->IsTypeOf(ObjType::kObjType_Trigger));
    EXPECT_EQ(GameCore::InstanceCatalog::Get()->Find(0x91), nullptr);  // a null reference, not a null-pointer facade

    // The event record that is an instance: tested and loaded through the collection's
    // virtual operations, which reach the instance's own engine functions.
    GameCore::Data::Collection record(0x90u);
    // The static type is the base class, but the object is an instance. The calls below therefore
    // show whether virtual dispatch picks the instance's own engine functions.
    std::shared_ptr<GameCore::InternalCollection> collection = record.GetInternalCollection();
    Journal().enabled = true;
    EXPECT_FALSE(collection->IsValid());
    collection->LoadSync();
    EXPECT_TRUE(collection->IsValid());
    EXPECT_EQ(Journal().Count("InternalInstance__LoadSync__170"), 1u);
    // Two IsValid calls were made, one before and one after loading. The zero counts for the
    // collection's functions show that neither call went to the base version.
    EXPECT_EQ(Journal().Count("InternalInstance__IsValid__169"), 2u);
    EXPECT_EQ(Journal().Count("InternalCollection__LoadSync__113"), 0u);
    EXPECT_EQ(Journal().Count("InternalCollection__IsValid__114"), 0u);
}

TEST_F(FacadeTest, BehaviourOwnersAndSlots) {
    EXPECT_EQ(GameCore::IInternalBehaviorOwner::FromPointer(nullptr), nullptr);
    auto& placed = World().instances.Place(testing::kGameplayClass, 0xa0, gchost::kTrigger);
    auto instance = GameCore::InstanceCatalog::Get()->Find(0xa0);
    EXPECT_EQ(instance->BehaviorOwner(), nullptr);  // no owner: null
    GameCore::InternalBehaviorContainer container(instance);
    Journal().enabled = true;
    container.Load(nullptr);  // a null owner crosses as a null pointer
    ASSERT_EQ(Journal().Count("Load__108"), 1u);
    // The recorded arguments begin with the container's own pointer. Cutting at the first ", "
    // leaves the rest, so the comparison also shows that null is the sole further argument.
    EXPECT_EQ(Journal().Matching("Load__108")[0].arguments.substr(Journal().Matching("Load__108")[0].arguments.find(", ")), ", null");
    auto* host = World().objects.Get<gchost::HostBehaviorContainer>(container.Pointer());
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->instance, &placed);

    // A behaviour slot in a record's storage: its readers return new owned copies.
    gchost::HostRecord& record = testing::AddRecord(0xa1);
    // Adds an attribute with one behaviour slot and fills the host's slot directly, so the
    // facade's readers have known bits and a known key to return.
    auto& slots = World().attributes.AddAttribute(record, 0x55, gchost::AttributeType::BehaviorSlot, 1);
    auto* hostSlot = static_cast<gchost::HostBehaviorSlot*>(slots.values[0]);
    hostSlot->flags = 0x9;
    hostSlot->typeKey = 0x1234;
    GameCore::BehaviorSlot slot(Vornic::ExposeTag_InitUnowned{}, hostSlot);
    auto first = slot.get_mFlags();
    auto second = slot.get_mFlags();
    EXPECT_FALSE(first == second);
    EXPECT_EQ(second->get_mBits(), 0x9u);
    EXPECT_EQ(slot.get_mBehaviorType()->GetKey(), 0x1234u);
    // Cleared so that the count below starts with these two resets.
    Journal().Clear();
    first.reset();
    second.reset();
    EXPECT_EQ(Journal().Count("GameCore__BehaviorFlags__294"), 2u);  // each released once
    EXPECT_EQ(World().objects.Live("Word"), 0u);
    EXPECT_EQ(World().objects.BadReleases(), 0u);
}

}  // namespace
}  // namespace gamecore
