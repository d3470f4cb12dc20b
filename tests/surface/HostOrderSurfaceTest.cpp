// The host's order kept by every kind of surface entry: made inside another host call
// (as from inside an engine call) after a held call that waits with their objects, an
// entry returning nothing waits behind it and an entry returning an answer is refused with
// a traced error; entries on other objects act at once.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "bus/Ports.h"
#include "core/HostEntries.h"
#include "gameplay/Flashers.h"
#include "activities/components/ComponentFixture.h"
#include "gameplay/Trackers.h"

namespace gamecore::testing {
namespace {

struct HostOrderSurfaceTest : ComponentTest {
    template <typename R = void, typename... A>
    R Call(const char* type, const char* signature, A... args) {
        return module->Entry<R (*)(A...)>(type, signature)(args...);
    }
    static void* Handle(const ObjectPtr& object) { return State().handles.Add(object); }
    static std::vector<std::string> Refusals() {
        std::vector<std::string> out;
        for (const std::string& line : Console().lines)
            if (line.find(" failed: System.InvalidOperationException: made inside an engine call after a call held back") != std::string::npos)
                out.push_back(line.substr(0, line.find(" failed:")));
        return out;
    }
};

TEST_F(HostOrderSurfaceTest, BehindTheEnginesCleanUpEveryKindOfEntryWaitsOrIsRefused) {
    auto flasher = std::make_shared<GameCore::FlasherBase>(1u);
    flasher->SetId(1);
    void* flasherHandle = Handle(flasher);
    void* engineHandle = Handle(engine);
    void* dropped = Handle(std::make_shared<Object>());
    const uint32_t port = GameCore::Ports::get_Gameplay();
    Console().Clear();
    {
        HostEntryScope outer;  // the module's call under way, inside which the host calls
        Call("GameCore.Engine", "Cleanup()", engineHandle);
        // Returning nothing: held back, in the host's order.
        Call("GameCore.FlasherBase", "SetId(Int32)", flasherHandle, int32_t{7});        // an instance method
        Call("GameCore.Ports", "set_Gameplay(UInt32)", port + 1);                         // a static one
        Call("System.Object", "Release(System.Object)", dropped);                         // a hand-written one
        Call("GameCore.FlasherBase", "SetId(Int32)", flasherHandle, int32_t{8});
        EXPECT_EQ(flasher->get_Id(), 1);
        EXPECT_EQ(GameCore::Ports::get_Gameplay(), port);
        EXPECT_NE(State().handles.Get(dropped), nullptr);
        // Returning an answer: refused.
        EXPECT_EQ(Call<int32_t>("GameCore.FlasherBase", "get_Id()", flasherHandle), 0);
        EXPECT_EQ(Call<const char*>("System.Object", "ToString()", flasherHandle), nullptr);
        EXPECT_EQ(Call<uint32_t>("GameCore.Ports", "get_Gameplay()"), 0u);
        EXPECT_EQ(Call<void*>("GameCore.FlasherBase", ".ctor(UInt32)", 2u), nullptr);
        EXPECT_EQ(Call<void*>("GameCore.PowerupFlasher", ".ctor(UInt32,UInt32,UInt32)", 2u, 3u, 4u), nullptr);
        EXPECT_EQ(Call<void*>("GameCore.Hash", ".ctor(Int64)", int64_t{16}), nullptr);
        EXPECT_EQ(Call<void*>("GameCore.Hash", "FromPointer(Int64)", int64_t{16}), nullptr);
        EXPECT_EQ(Call<void*>("GameCore.Engine", "get_OpponentManager()", engineHandle), nullptr);
    }
    EXPECT_EQ(Refusals(), (std::vector<std::string>{"GameCore.FlasherBase.get_Id()", "System.Object.ToString()", "GameCore.Ports.get_Gameplay()",
                                                    "GameCore.FlasherBase..ctor(UInt32)", "GameCore.PowerupFlasher..ctor(UInt32,UInt32,UInt32)",
                                                    "GameCore.Hash..ctor(Int64)", "GameCore.Hash.FromPointer(Int64)",
                                                    "GameCore.Engine.get_OpponentManager()"}));
    // Carried out when the outermost call returned, after the clean-up, in order.
    EXPECT_EQ(flasher->get_Id(), 8);
    EXPECT_EQ(GameCore::Ports::get_Gameplay(), port + 1);
    EXPECT_THROW((void)State().handles.Get(dropped), ArgumentError);
    // Nothing waits any more: every entry acts at once.
    EXPECT_EQ(Call<int32_t>("GameCore.FlasherBase", "get_Id()", flasherHandle), 8);
}

TEST_F(HostOrderSurfaceTest, BehindAHeldRemovalOnlyEntriesOnOrWithItsObjectsWait) {
    auto opponent = Join(gchost::OpponentKind::LocalHuman, 5);
    void* manager = Call<void*>("GameCore.TrackerManager", "get_Instance()");
    void* entity = Call<void*>("GameCore.TrackerManager", "CreateEntity(GameCore.Opponent)", manager, Handle(opponent));
    ASSERT_NE(entity, nullptr);
    Call("GameCore.TrackerManager", "AddEntity(GameCore.TrackerEntity)", manager, entity);
    auto flasher = std::make_shared<GameCore::FlasherBase>(1u);
    void* flasherHandle = Handle(flasher);
    const auto& entities = GameCore::TrackerManager::get_Instance()->get_Entities();
    Console().Clear();
    {
        HostEntryScope outer;
        Call("GameCore.TrackerManager", "RemoveEntity(GameCore.TrackerEntity)", manager, entity);
        Call("GameCore.TrackerManager", "AddEntity(GameCore.TrackerEntity)", manager, entity);  // waits behind it
        EXPECT_EQ(Call<void*>("GameCore.TrackerManager", "CreateEntity(GameCore.Opponent)", manager, Handle(opponent)), nullptr);
        // On other objects: at once.
        Call("GameCore.FlasherBase", "SetId(Int32)", flasherHandle, int32_t{7});
        EXPECT_EQ(flasher->get_Id(), 7);
        EXPECT_EQ(Call<int32_t>("GameCore.FlasherBase", "get_Id()", flasherHandle), 7);
        EXPECT_EQ(entities.size(), 1u);
    }
    EXPECT_EQ(Refusals(), std::vector<std::string>{"GameCore.TrackerManager.CreateEntity(GameCore.Opponent)"});
    ASSERT_EQ(entities.size(), 1u) << "removed, then added again";
    EXPECT_EQ(entities[0], State().handles.GetAs<GameCore::TrackerEntity>(entity));
}

}  // namespace
}  // namespace gamecore::testing
