/*
 * Checks the vector wrappers over engine memory: who releases a vector, when two wrappers count as
 * equal, and what copies and conversions return. A wrapper built by a constructor owns its engine
 * vector, while one from FromPointer or get_kZero merely refers to it. The tests read the release
 * calls from the journal and the number of living vectors from the fixture's world, so journalling
 * must be on before the calls of interest.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/ModuleFixture.h"
#include "types/CoordSys.h"
#include "types/Vector2.h"
#include "types/Vector3.h"

namespace gamecore {
namespace {

struct VectorsTest : testing::ModuleTest {
    void TearDown() override {
        // Recording is switched off here, so a test that fails halfway cannot leave it on for the
        // next one.
        Journal().enabled = false;
        testing::ModuleTest::TearDown();
    }
    // The release calls of the journal, in order, as "name(arguments)".
    std::vector<std::string> Releases() {
        std::vector<std::string> out;
        // Keeps just the four vector release functions and reduces their argument to "null" or
        // "self", since real addresses differ from run to run.
        for (const auto& entry : Journal().entries)
            if (entry.name == "GameCore__Math__Vector3__528" || entry.name == "UMath__Vector3__887" ||
                entry.name == "GameCore__Math__Vector2__533" || entry.name == "UMath__Vector2__880")
                out.push_back(entry.name + "(" + (entry.arguments == "null" ? "null" : "self") + ")");
        return out;
    }
};

TEST_F(VectorsTest, AnOwnedVectorReleasesOnceThroughItsOwnClassThenTheBaseWithNull) {
    Journal().enabled = true;
    auto three = std::make_shared<GameCore::Math::Vector3>(1.f, 2.f, 3.f);
    auto two = std::make_shared<GameCore::Math::Vector2>(1.f, 2.f);
    // The resets are explicit so that the order of releases is fixed: the three-component vector
    // first, then the other.
    three.reset();
    two.reset();
    // Destruction passes through the derived class and then its base. The first call gets the
    // vector and the second a null pointer, so the engine vector is freed once although two
    // release functions run.
    EXPECT_EQ(Releases(), (std::vector<std::string>{"GameCore__Math__Vector3__528(self)", "UMath__Vector3__887(null)",
                                                    "GameCore__Math__Vector2__533(self)", "UMath__Vector2__880(null)"}));
    EXPECT_EQ(World().objects.Live("Vector3"), 0u);
    EXPECT_EQ(World().objects.Live("Vector2"), 0u);
    EXPECT_EQ(World().objects.BadReleases(), 0u);
}

TEST_F(VectorsTest, UnownedWrappersReleaseNothing) {
    auto owned = std::make_shared<GameCore::Math::Vector3>(1.f, 2.f, 3.f);
    // Recording starts after the owner is built, and the list is read while the owner still lives,
    // so a release seen there could come only from the wrappers.
    Journal().enabled = true;
    EXPECT_EQ(GameCore::Math::Vector3::FromPointer(nullptr), nullptr);
    {
        auto first = GameCore::Math::Vector3::FromPointer(owned->Pointer());
        auto second = UMath::Vector3::FromPointer(owned->Pointer());
        EXPECT_FALSE(first->Owned());
        EXPECT_TRUE(first == second) << "same engine vector";
        EXPECT_EQ(first->get_z(), 3.f);
    }
    EXPECT_TRUE(Releases().empty());
    EXPECT_EQ(World().objects.Live("Vector3"), 1u);
}

TEST_F(VectorsTest, ZeroIsANewUnownedWrapperOverOneEngineVectorAtEveryRead) {
    auto a = UMath::Vector3::get_kZero();
    auto b = UMath::Vector3::get_kZero();
    ASSERT_TRUE(a && b);
    EXPECT_NE(a.get(), b.get()) << "two wrappers";
    EXPECT_TRUE(Vornic::ExposedCommonBase::Same(a.get(), b.get()));
    EXPECT_STREQ(a->FullTypeName(), "UMath.Vector3");
    EXPECT_FALSE(a->Owned());
    EXPECT_EQ(a->get_x(), 0.f);
    auto z2 = UMath::Vector2::get_kZero();
    EXPECT_FALSE(z2->Owned());
    EXPECT_EQ(z2->get_y(), 0.f);
}

TEST_F(VectorsTest, ComponentsConstructorsAndEquality) {
    auto a = std::make_shared<GameCore::Math::Vector3>(1.f, 2.f, 3.f);
    auto copy = std::make_shared<GameCore::Math::Vector3>(std::static_pointer_cast<UMath::Vector3>(a));
    EXPECT_TRUE(copy->EqualTo(a));
    // Writing to the copy and reading the source shows that the constructor made a second engine
    // vector rather than a second reference.
    copy->set_y(9.f);
    EXPECT_EQ(copy->get_y(), 9.f);
    EXPECT_EQ(a->get_y(), 2.f) << "a copy is a vector of its own";
    EXPECT_FALSE(copy->EqualTo(a));
    EXPECT_FALSE(copy->EqualTo(nullptr));
    auto fresh = std::make_shared<GameCore::Math::Vector3>();
    EXPECT_TRUE(fresh->Owned());
    EXPECT_NE(fresh->Pointer(), nullptr);

    auto v = std::make_shared<GameCore::Math::Vector2>(4.f, 5.f);
    v->set_x(6.f);
    EXPECT_EQ(v->get_x(), 6.f);
    EXPECT_EQ(v->get_y(), 5.f);
    EXPECT_TRUE(std::make_shared<GameCore::Math::Vector2>(std::static_pointer_cast<UMath::Vector2>(v))->EqualTo(v));
}

TEST_F(VectorsTest, ConversionsGiveOwnedSimulationVectors) {
    auto render = std::make_shared<GameCore::Math::Vector3>(1.f, 2.f, 3.f);
    auto sim = GameCore::Math::CoordSys::RenderToSim(render);
    ASSERT_TRUE(sim);
    EXPECT_TRUE(sim->Owned());
    // The result must have memory of its own, because both wrappers own their vector and each will
    // release it.
    EXPECT_NE(sim->Pointer(), render->Pointer());
    auto heading = GameCore::Math::CoordSys::Vector3Make(0.f);
    EXPECT_TRUE(heading->Owned());
    // A null argument reaches the engine as a null pointer; the result wraps what comes back.
    auto none = GameCore::Math::CoordSys::RenderToSim(nullptr);
    ASSERT_TRUE(none);
    EXPECT_EQ(none->Pointer(), nullptr);
    sim.reset();
    heading.reset();
    none.reset();
    // The one vector left is render's. The wrapper from the null conversion holds a null pointer,
    // and dropping it must not count as a bad release.
    EXPECT_EQ(World().objects.Live("Vector3"), 1u);
    EXPECT_EQ(World().objects.BadReleases(), 0u);
}

}  // namespace
}  // namespace gamecore
