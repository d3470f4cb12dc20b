// The host's object store: every live object found by its address and kind, whatever the
// order objects were made and released in; anything else refused.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "engine/EngineFunctions.h"
#include "world/AttributeDatabase.h"
#include "world/Instances.h"
#include "world/Vectors.h"
#include "world/World.h"

namespace gchost {
namespace {

// Makes and releases objects at random beside a plain list of what should be live, then compares
// the store with that list. The fixed seed repeats the same sequence on every run.
TEST(ObjectStore, EveryLiveObjectIsFoundThroughAnyOrderOfMakingAndReleasing) {
    Objects objects;
    std::vector<void*> live;
    std::vector<void*> gone;
    std::mt19937 random(7);
    // Enough objects to grow the table several times, and releases that empty whole runs of
    // neighbouring slots.
    for (int round = 0; round < 4000; ++round) {
        // The empty check comes first because the release branch takes a remainder by live.size().
        // About two rounds in three make an object and one releases, so the list grows by roughly
        // a third of the rounds, to some 1300 objects.
        if (live.empty() || random() % 3 != 0) {
            live.push_back(objects.Make<HostVector3>(static_cast<float>(round), 0.0f, 0.0f));
        } else {
            const size_t at = random() % live.size();
            ASSERT_TRUE(objects.Release<HostVector3>(live[at]));
            gone.push_back(live[at]);
            live.erase(live.begin() + static_cast<std::ptrdiff_t>(at));
        }
        // Looking up every live object costs more as the list grows, so it is done only in rounds
        // 0, 500 and so on up to 3500, and in the last one.
        if (round % 500 == 0 || round == 3999) {
            for (void* pointer : live) ASSERT_NE(objects.Get<HostVector3>(pointer), nullptr);
        }
    }
    EXPECT_EQ(objects.LiveCount(), live.size());
    EXPECT_EQ(objects.Live("Vector3"), live.size());
    // Made counts over the store's whole life, so it equals the objects still live plus those
    // released.
    EXPECT_EQ(objects.Made("Vector3"), live.size() + gone.size());
    EXPECT_EQ(objects.Released("Vector3"), gone.size());
    // A released address that is not in use again is refused, and counted as a bad release.
    size_t refused = 0;
    for (void* pointer : gone) {
        // An address can stand in gone more than once if it was reused and released again. Each
        // entry then adds one to refused and one bad release, so the totals still agree.
        if (std::find(live.begin(), live.end(), pointer) != live.end()) continue;  // the address was reused
        EXPECT_EQ(objects.Get<HostVector3>(pointer), nullptr);
        EXPECT_FALSE(objects.Release<HostVector3>(pointer));
        ++refused;
    }
    EXPECT_EQ(objects.BadReleases(), refused);
}

/// A module that releases an object twice, with objects of the same kind made between the
/// two releases: the second release is refused and the objects made since stay.
template <typename T>
void ReleaseTwiceWithNewObjectsBetween() {
    Objects objects;
    T* first = objects.template Make<T>();
    ASSERT_TRUE(objects.template Release<T>(first));
    std::vector<T*> made;
    // Gives the store 64 chances to hand the released address out again. If one of these objects
    // had it, the second release below would take that live object away.
    for (int i = 0; i < 64; ++i) made.push_back(objects.template Make<T>());
    EXPECT_FALSE(objects.template Release<T>(first)) << "the stale second release";
    EXPECT_EQ(objects.BadReleases(), 1u);
    for (T* object : made) EXPECT_EQ(objects.template Get<T>(object), object);
    // Still 64: the refused release lowered no count.
    EXPECT_EQ(objects.Live(T::kKind), made.size());
}

TEST(ObjectStore, ASecondReleaseIsRefusedAndLeavesTheObjectsMadeSinceAlone) {
    // The two size checks keep one kind on each side of the 256-byte limit. If a type grows or
    // shrinks across it, the build stops instead of both runs testing the same kind of block.
    static_assert(sizeof(HostVector3) <= 256, "a block of the store's own lists");
    ReleaseTwiceWithNewObjectsBetween<HostVector3>();
    static_assert(sizeof(HostVehicle) > 256, "a block of the C library's");
    ReleaseTwiceWithNewObjectsBetween<HostVehicle>();
}

// Follows one plain object, one record view and one permanent instance through lookups and
// releases under right and wrong kinds. The counts at the end depend on every call before them, so
// a call added in between can change them.
TEST(ObjectStore, AnObjectIsOnlyItsOwnKindOrItsFamily) {
    Objects objects;
    HostVector3* vector = objects.Make<HostVector3>();
    HostCollection* collection = objects.Make<HostCollection>(1u, 2u);
    HostInstance* instance = objects.MakePermanent<HostInstance>();
    int local = 0;

    // Asking for the wrong kind gives null, so a caller cannot read the object through another
    // type.
    EXPECT_EQ(objects.Get<HostVector2>(vector), nullptr) << "another kind";
    EXPECT_EQ(objects.Get<HostRecordView>(vector), nullptr) << "not of the family";
    EXPECT_EQ(objects.Get<HostRecordView>(collection), collection) << "a collection is a record view";
    EXPECT_EQ(objects.Get<HostRecordView>(instance), instance) << "so is an instance";
    EXPECT_EQ(objects.Get<HostInstance>(collection), nullptr);
    EXPECT_EQ(objects.Get<HostVector3>(&local), nullptr) << "an address the store never gave out";
    EXPECT_EQ(objects.Get<HostVector3>(nullptr), nullptr);

    EXPECT_FALSE(objects.Release<HostInstance>(collection)) << "a release of the wrong kind";
    EXPECT_EQ(objects.Get<HostCollection>(collection), collection) << "left alone";
    // Refused because the instance is permanent; the same call further down does release the
    // collection, which is not.
    EXPECT_FALSE(objects.ReleaseUnlessPermanent<HostInstance>(instance)) << "the engine keeps it";
    EXPECT_TRUE(objects.IsPermanent(instance));
    EXPECT_EQ(objects.Get<HostInstance>(instance), instance);
    EXPECT_TRUE(objects.ReleaseUnlessPermanent<HostCollection>(collection));
    // Only the release under the wrong kind counts as bad. Declining to release the permanent
    // instance returned false too, but adds nothing, so the count is 1 and not 2.
    EXPECT_EQ(objects.BadReleases(), 1u);
    EXPECT_EQ(objects.Released("InternalCollection"), 1u);
    EXPECT_EQ(objects.Made("InternalInstance"), 1u);
    // A kind name the store has never seen reads as zero.
    EXPECT_EQ(objects.Made("NoSuchKind"), 0u);

    // Clearing removes the permanent instance as well and sets the made counts back to zero. The
    // old pointer is used afterwards only as an address to look up, never dereferenced.
    objects.Clear();
    EXPECT_EQ(objects.LiveCount(), 0u);
    EXPECT_EQ(objects.Made("InternalInstance"), 0u);
    EXPECT_EQ(objects.Get<HostVector3>(vector), nullptr);
}

/// The instances an iterator goes through, in order.
std::vector<HostInstance*> Walk(void* iterator) {
    std::vector<HostInstance*> seen;
    // Validity is tested before each read, so an iterator over nothing gives an empty list. The
    // walk leaves the iterator at its end and does not rewind it, so each list below comes from a
    // newly made iterator.
    for (; engine::GameCore__InstanceIterator__IsValid__103(iterator) != 0; engine::GameCore__InstanceIterator__Advance__102(iterator))
        seen.push_back(static_cast<HostInstance*>(engine::GameCore__InstanceIterator__GetInstance__104(iterator)));
    return seen;
}

// Makes iterators one after another, releasing earlier ones in between, and compares what each
// walks through. Two triggers with a marker placed between them show that the kind filter skips
// what does not match and keeps the order of placing.
TEST(InstanceIterators, AnIteratorMadeAfterOthersWereReleasedHoldsOnlyItsOwnInstances) {
    ResetWorld();
    InstanceState& instances = TheWorld().instances;
    HostInstance& a = instances.Place(1, 11, kTrigger);
    HostInstance& marker = instances.Place(1, 12, kMarker);
    HostInstance& b = instances.Place(1, 13, kTrigger);
    // Set before the flagged iterator is made, so that 0x4 picks b alone of the two triggers.
    b.flags = 0x4;
    void* triggers = engine::GameCore__InstanceIterator__InstanceIterator__100(kTrigger);
    EXPECT_EQ(Walk(triggers), (std::vector<HostInstance*>{&a, &b}));
    // Released before the marker iterator is made, so that its storage may be reused. Had its two
    // triggers stayed in the list, the next walk would give three instances instead of one.
    engine::GameCore__InstanceIterator__99(triggers);
    void* markers = engine::GameCore__InstanceIterator__InstanceIterator__100(kMarker);
    EXPECT_EQ(Walk(markers), std::vector<HostInstance*>{&marker}) << "nothing of the released iterator's list";
    void* flagged = engine::GameCore__InstanceIterator__InstanceIterator__101(kTrigger, 0x4);
    EXPECT_EQ(Walk(flagged), std::vector<HostInstance*>{&b});
    engine::GameCore__InstanceIterator__99(markers);
    engine::GameCore__InstanceIterator__99(flagged);
    // No character was placed, so this iterator is invalid from the start, yet it still has to be
    // released like the others.
    void* none = engine::GameCore__InstanceIterator__InstanceIterator__100(kCharacter);
    EXPECT_TRUE(Walk(none).empty());
    engine::GameCore__InstanceIterator__99(none);
    // Four iterators were made and four released, so none may remain in the store.
    EXPECT_EQ(TheWorld().objects.Live("InstanceIterator"), 0u);
    ResetWorld();
}

}  // namespace
}  // namespace gchost
