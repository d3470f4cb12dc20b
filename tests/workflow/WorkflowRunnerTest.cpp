/*
 * Drives a workflow runner through its life twice, once through the C++ class and once through the
 * entries the module exposes to a host. Both tests register a waiting element, create a runner for
 * it by name, and judge start and close by the size of the running-instance list. The first also
 * pumps instances with RunAll, so that execution and the change of root context across a restart
 * can be seen.
 */
#include <gtest/gtest.h>

#include "bus/Activator.h"
#include "engine/world/InternalCollection.h"
#include "workflow/WorkflowFixture.h"
#include "workflow/WorkflowRunner.h"

namespace gamecore::testing {
namespace {

using GameCore::Workflow::WorkflowRunner;

/// A host-runnable element that takes a record and waits.
class Bound final : public WorkflowElement, public GameCore::Workflow::ICollectionOwner {
public:
    GC_CLASS_NAME("Tests.BoundElement")
    static gamecore::ObjectPtr Construct(gamecore::BinaryReader*) { return std::make_shared<Bound>(); }
    void Bind(const std::shared_ptr<GameCore::InternalCollection>& value) override {
        collection = value;
        ++binds;
    }
    // Nothing here resumes the bookmark, so the element stays waiting rather than finishing during
    // the first RunAll.
    void Execute(const ContextPtr& context) override { context->CreateBookmark(std::nullopt, {}); }
    std::shared_ptr<GameCore::InternalCollection> collection;
    // Counts calls, so a test can tell a bind with null from no bind at all.
    int binds = 0;
};

struct WorkflowRunnerTest : WorkflowTest {};

TEST_F(WorkflowRunnerTest, CreatesBindsAndRunsTheNamedElement) {
    GameCore::Activator::Register<Bound, WorkflowElement>(&Bound::Construct);
    EXPECT_EQ(WorkflowRunner::Create(std::string("Tests.Unknown"), nullptr), nullptr);
    EXPECT_EQ(WorkflowRunner::Create(std::string("GameCore.Messages.OnRespawn"), nullptr), nullptr);

    auto runner = WorkflowRunner::Create(std::string("Tests.BoundElement"), nullptr);
    ASSERT_NE(runner, nullptr);
    auto element = std::dynamic_pointer_cast<Bound>(runner->get_Instance()->get_Root());
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->binds, 1);  // bound with the collection as given, null included
    EXPECT_FALSE(runner->get_Instance()->get_IsRunning());

    runner->Stop();  // before any start: nothing
    runner->Start();
    // The repeated Start must not add a second entry: the list still holds 1.
    runner->Start();
    EXPECT_EQ(WorkflowInstance::Running().size(), 1u);
    WorkflowInstance::RunAll(0);
    // Holding this pointer keeps the old context alive, so a new one can't reuse its address and
    // defeat the comparison below.
    ContextPtr first = runner->get_Instance()->get_RootContext();
    runner->Stop();
    runner->Start();
    WorkflowInstance::RunAll(0);
    EXPECT_NE(runner->get_Instance()->get_RootContext(), first);  // a new root context
    // One execution for each Start that took effect and was followed by RunAll: 1 before Stop, 1
    // after, none for the repeated Start.
    EXPECT_EQ(Console().Count("CS: Executing activity Tests.BoundElement"), 2u);

    runner->Close();
    EXPECT_TRUE(WorkflowInstance::Running().empty());
    runner->Start();  // after Close: nothing
    EXPECT_TRUE(WorkflowInstance::Running().empty());
}

TEST_F(WorkflowRunnerTest, TheHostCreatesRunnersThroughTheExposedList) {
    GameCore::Activator::Register<Bound, WorkflowElement>(&Bound::Construct);
    // Entries are found by type name and signature text; instance methods take the runner handle
    // as their first argument.
    auto create = module->Entry<void* (*)(const char*, void*)>("GameCore.Workflow.WorkflowRunner",
                                                               "Create(String,GameCore.InternalCollection)");
    auto start = module->Entry<void (*)(void*)>("GameCore.Workflow.WorkflowRunner", "Start()");
    EXPECT_EQ(create("Tests.Unknown", nullptr), nullptr);
    void* runner = create("Tests.BoundElement", nullptr);
    ASSERT_NE(runner, nullptr);
    start(runner);
    EXPECT_EQ(WorkflowInstance::Running().size(), 1u);
    module->Entry<void (*)(void*)>("GameCore.Workflow.WorkflowRunner", "Close()")(runner);
    // Release comes last because Close still needs the handle.
    module->Release(runner);
    EXPECT_TRUE(WorkflowInstance::Running().empty());
}

}  // namespace
}  // namespace gamecore::testing
