// Two machines linked as peers, each its own process with its own module state and engine
// loop: a record synchronised on one is fetched, posted and delivered on the other within
// one frame, and never comes back to the machine that sent it.

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <memory>

#include "bus/Ports.h"
#include "bus/messages/PursuitMessages.h"
#include "engine/events/InternalEventRepository.h"
#include "engine/events/InternalManager.h"
#include "gameplay/Engine.h"
#include "net/PeerLink.h"
#include "runtime/Module.h"
#include "surface/ModuleState.h"
#include "surface/Registration.h"
#include "workflow/MessageHandlerActivity.h"
#include "world/Clock.h"
#include "world/Gameplay.h"
#include "world/World.h"

namespace {

using GameCore::Messages::OnPursuitBusted;
using GameCore::Workflow::ContextPtr;
using GameCore::Workflow::ElementPtr;

/// Waits for one busted message and notes the frame it arrived in.
struct BustedListener : GameCore::Workflow::Activities::MessageHandler<OnPursuitBusted> {
    using MessageHandler::MessageHandler;
    int64_t persona = 0;
    int deliveredFrame = -1;
    int* frame = nullptr;
    void OnExecute(const ContextPtr&) override {}
    void OnMessage(const std::shared_ptr<OnPursuitBusted>& message) override {
        persona = message->get_PersonaId();
        deliveredFrame = *frame;
        Close();
    }
};

ElementPtr g_flow;
ElementPtr Flow(const std::shared_ptr<GameCore::Manager>&) { return g_flow; }

/// One machine: a fresh world and module, started as a host starts it, with an engine whose
/// game flow is the listener, linked to its peer.
struct Machine {
    std::unique_ptr<gchost::Module> module;
    std::shared_ptr<GameCore::Engine> engine;
    std::shared_ptr<BustedListener> listener;
    int frame = 0;

    explicit Machine(gchost::PeerLink& link) {
        gchost::ResetWorld();
        module = gchost::Module::FromExport(&__VornicInitializeAndRegisterDll);
        module->Start({});
        link.Attach(gchost::TheWorld().net);
        listener = std::make_shared<BustedListener>(GameCore::Ports::get_Gameplay());
        listener->frame = &frame;
        g_flow = listener;
        auto& objects = gchost::TheWorld().objects;
        engine = GameCore::Engine::Create(
            GameCore::InternalEventRepository::FromPointer(objects.MakePermanent<gchost::HostEventRepository>()),
            GameCore::InternalManager::FromPointer(objects.MakePermanent<gchost::HostInternalManager>()));
        GameCore::Engine::SetGameFlowFactory(&Flow);
        engine->Ready();
    }
    /// One frame as gamecore-host runs it: the link is polled, the clock advanced, then Update.
    size_t Frame(gchost::PeerLink& link) {
        ++frame;
        size_t polled = link.Poll(gchost::TheWorld().net);
        gchost::AdvanceClock(0.01f);
        engine->Update(0.01f);
        return polled;
    }
};

/// The receiving machine (a child process). Exit code 0: delivered in the frame that fetched it.
int RunReceiver(gchost::PeerLink& link, int readyPipe) {
    Machine machine(link);
    if (!link.AwaitFrame(-1, gchost::TheWorld().net, std::chrono::seconds(20)).empty()) return 14;  // linked as hosts start
    machine.Frame(link);  // the listener subscribes
    char ready = 1;
    if (write(readyPipe, &ready, 1) != 1) return 10;
    int fetchedFrame = -1;
    for (int i = 0; i < 2000 && machine.listener->deliveredFrame < 0; ++i) {
        if (machine.Frame(link) > 0 && fetchedFrame < 0) fetchedFrame = machine.frame;
        if (fetchedFrame < 0) usleep(1000);
    }
    if (machine.listener->deliveredFrame < 0) return 11;
    if (machine.listener->deliveredFrame != fetchedFrame) return 12;
    if (machine.listener->persona != 77) return 13;
    return 0;
}

TEST(PeerMessages, ARecordSynchronisedOnOneMachineIsDeliveredOnTheOtherWithinAFrameAndNeverBack) {
    gchost::PeerLink sender(0), receiver(0);
    sender.SetPeers({receiver.Port()});
    receiver.SetPeers({sender.Port()});
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);

    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(pipeEnds[0]);
        _exit(RunReceiver(receiver, pipeEnds[1]));
    }
    close(pipeEnds[1]);

    Machine machine(sender);
    ASSERT_TRUE(sender.AwaitFrame(-1, gchost::TheWorld().net, std::chrono::seconds(20)).empty()) << "the receiving machine did not link";
    machine.Frame(sender);  // this machine listens for the same class too
    pollfd waitReady{pipeEnds[0], POLLIN, 0};
    ASSERT_EQ(poll(&waitReady, 1, 20000), 1) << "the receiving machine did not start";
    char ready = 0;
    ASSERT_EQ(read(pipeEnds[0], &ready, 1), 1);
    close(pipeEnds[0]);

    std::make_shared<OnPursuitBusted>(77)->Synchronize(GameCore::Ports::get_Gameplay());
    EXPECT_EQ(gchost::TheWorld().net.sent.size(), 1u);
    for (int i = 0; i < 50; ++i) machine.Frame(sender);

    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "11: never delivered, 12: not in the frame that fetched it, 13: wrong payload, 14: not linked";
    // Never delivered back: nothing came in on this machine and its own listener still waits.
    EXPECT_EQ(sender.Counts().received, 0u);
    EXPECT_EQ(machine.listener->deliveredFrame, -1);

    machine.engine = nullptr;
    g_flow = nullptr;
    machine.listener = nullptr;
    gamecore::DestroyModuleState();
    gchost::ResetWorld();
}

}  // namespace
