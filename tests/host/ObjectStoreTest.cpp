// The host's object store: every live object found by its address and kind, whatever the
// order objects were made and released in; anything else refused.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "world/AttributeDatabase.h"
#include "world/Instances.h"
#include "world/Vectors.h"

namespace gchost {
namespace {

TEST(ObjectStore, EveryLiveObjectIsFoundThroughAnyOrderOfMakingAndReleasing) {
    Objects objects;
    std::vector<void*> live;
    std::vector<void*> gone;
    std::mt19937 random(7);
    // Enough objects to grow the table several times, and releases that empty whole runs of
    // neighbouring slots.
    for (int round = 0; round < 4000; ++round) {
        if (live.empty() || random() % 3 != 0) {
            live.push_back(objects.Make<HostVector3>(static_cast<float>(round), 0.0f, 0.0f));
        } else {
            const size_t at = random() % live.size();
            ASSERT_TRUE(objects.Release<HostVector3>(live[at]));
            gone.push_back(live[at]);
            live.erase(live.begin() + static_cast<std::ptrdiff_t>(at));
        }
        if (round % 500 == 0 || round == 3999) {
            for (void* pointer : live) ASSERT_NE(objects.Get<HostVector3>(pointer), nullptr);
        }
    }
    EXPECT_EQ(objects.LiveCount(), live.size());
    EXPECT_EQ(objects.Live("Vector3"), live.size());
    EXPECT_EQ(objects.Made("Vector3"), live.size() + gone.size());
    EXPECT_EQ(objects.Released("Vector3"), gone.size());
    // A released address that is not in use again is refused, and counted as a bad release.
    size_t refused = 0;
    for (void* pointer : gone) {
        if (std::find(live.begin(), live.end(), pointer) != live.end()) continue;  // the address was reused
        EXPECT_EQ(objects.Get<HostVector3>(pointer), nullptr);
        EXPECT_FALSE(objects.Release<HostVector3>(pointer));
        ++refused;
    }
    EXPECT_EQ(objects.BadReleases(), refused);
}

TEST(ObjectStore, AnObjectIsOnlyItsOwnKindOrItsFamily) {
    Objects objects;
    HostVector3* vector = objects.Make<HostVector3>();
    HostCollection* collection = objects.Make<HostCollection>(1u, 2u);
    HostInstance* instance = objects.MakePermanent<HostInstance>();
    int local = 0;

    EXPECT_EQ(objects.Get<HostVector2>(vector), nullptr) << "another kind";
    EXPECT_EQ(objects.Get<HostRecordView>(vector), nullptr) << "not of the family";
    EXPECT_EQ(objects.Get<HostRecordView>(collection), collection) << "a collection is a record view";
    EXPECT_EQ(objects.Get<HostRecordView>(instance), instance) << "so is an instance";
    EXPECT_EQ(objects.Get<HostInstance>(collection), nullptr);
    EXPECT_EQ(objects.Get<HostVector3>(&local), nullptr) << "an address the store never gave out";
    EXPECT_EQ(objects.Get<HostVector3>(nullptr), nullptr);

    EXPECT_FALSE(objects.Release<HostInstance>(collection)) << "a release of the wrong kind";
    EXPECT_EQ(objects.Get<HostCollection>(collection), collection) << "left alone";
    EXPECT_FALSE(objects.ReleaseUnlessPermanent<HostInstance>(instance)) << "the engine keeps it";
    EXPECT_TRUE(objects.IsPermanent(instance));
    EXPECT_EQ(objects.Get<HostInstance>(instance), instance);
    EXPECT_TRUE(objects.ReleaseUnlessPermanent<HostCollection>(collection));
    EXPECT_EQ(objects.BadReleases(), 1u);
    EXPECT_EQ(objects.Released("InternalCollection"), 1u);
    EXPECT_EQ(objects.Made("InternalInstance"), 1u);
    EXPECT_EQ(objects.Made("NoSuchKind"), 0u);

    objects.Clear();
    EXPECT_EQ(objects.LiveCount(), 0u);
    EXPECT_EQ(objects.Made("InternalInstance"), 0u);
    EXPECT_EQ(objects.Get<HostVector3>(vector), nullptr);
}

}  // namespace
}  // namespace gchost
