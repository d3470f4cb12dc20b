// The engine object's frame: an idle frame (the baseline: every step runs and finds nothing
// due), and a frame in which 8 waiting message handlers each receive a message and the
// activity after each of them runs before the handler waits again. The ratio of the two is
// the cost of that work over the frame's fixed cost.

#include <benchmark/benchmark.h>

#include "Parallel.h"

#include "bus/Ports.h"
#include "bus/messages/LocalMessages.h"
#include "engine/events/InternalEventRepository.h"
#include "engine/events/InternalManager.h"
#include "gameplay/Engine.h"
#include "runtime/Module.h"
#include "runtime/Runtime.h"
#include "surface/ModuleState.h"
#include "surface/Registration.h"
#include "workflow/MessageHandlerActivity.h"
#include "workflow/Sequence.h"
#include "world/Gameplay.h"
#include "world/World.h"

namespace {

using GameCore::Messages::OnEnterWorld;
using GameCore::Workflow::ContextPtr;
using GameCore::Workflow::ElementPtr;

/// Ends its wait on the first message it receives.
struct CloseOnMessage : GameCore::Workflow::Activities::MessageHandler<OnEnterWorld> {
    using MessageHandler::MessageHandler;
    void OnExecute(const ContextPtr&) override {}
    void OnMessage(const std::shared_ptr<OnEnterWorld>&) override { Close(); }
};

/// Completes at once.
struct Step : GameCore::Workflow::WorkflowElement {
    void Execute(const ContextPtr&) override {}
};

using gamecore::bench::Parallel;

ElementPtr g_flow;
ElementPtr Flow(const std::shared_ptr<GameCore::Manager>&) { return g_flow; }

std::shared_ptr<GameCore::Engine> StartEngine(int handlers) {
    gchost::ResetWorld();
    static auto module = gchost::Module::FromExport(&__VornicInitializeAndRegisterDll);
    module->Start({});
    auto parallel = std::make_shared<Parallel>();
    uint32_t port = GameCore::Ports::get_Gameplay();
    for (int i = 0; i < handlers; ++i) {
        auto loop = std::make_shared<GameCore::Workflow::Activities::Loop>();
        loop->get_Children() = {std::make_shared<CloseOnMessage>(port), std::make_shared<Step>()};
        parallel->children.push_back(loop);
    }
    if (handlers == 0) parallel->children.push_back(std::make_shared<CloseOnMessage>(port));  // something waits
    g_flow = parallel;
    auto engine = GameCore::Engine::Create(
        GameCore::InternalEventRepository::FromPointer(gchost::TheWorld().objects.MakePermanent<gchost::HostEventRepository>()),
        GameCore::InternalManager::FromPointer(gchost::TheWorld().objects.MakePermanent<gchost::HostInternalManager>()));
    GameCore::Engine::SetGameFlowFactory(&Flow);
    engine->Ready();
    engine->Update(0.016f);  // the flow starts and every handler subscribes
    gchost::TheConsole().Clear();
    return engine;
}

void BM_IdleFrame(benchmark::State& state) {
    auto engine = StartEngine(0);
    for (auto _ : state) engine->Update(0.016f);
    g_flow = nullptr;
}
BENCHMARK(BM_IdleFrame);

void BM_FrameEightHandlersReceive(benchmark::State& state) {
    auto engine = StartEngine(8);
    uint32_t port = GameCore::Ports::get_Gameplay();
    for (auto _ : state) {
        std::make_shared<OnEnterWorld>()->Post(port);
        engine->Update(0.016f);
        gchost::TheConsole().lines.clear();  // the trace of the 8 handlers and steps
    }
    state.SetItemsProcessed(state.iterations() * 8);
    g_flow = nullptr;
}
BENCHMARK(BM_FrameEightHandlersReceive);

}  // namespace
