// Message post and dispatch through the bus, against invoking the same handler directly;
// and one synchronised record against the bare send.

#include <benchmark/benchmark.h>

#include "bus/Messenger.h"
#include "bus/Net.h"
#include "bus/messages/PursuitMessages.h"
#include "runtime/Module.h"
#include "surface/ModuleState.h"
#include "surface/Registration.h"
#include "world/World.h"

namespace {

using GameCore::Messages::OnPursuitEngaged;

// Gives the handler a visible effect: the sum is read after the loop, so the handler's work cannot
// be discarded as unused.
struct Counter : gamecore::Object {
    int64_t sum = 0;
    void On(const std::shared_ptr<OnPursuitEngaged>& message) { sum += message->get_PersonaId(); }
};

void Start() {
    gchost::ResetWorld();
    static auto module = gchost::Module::FromExport(&__VornicInitializeAndRegisterDll);
    module->Start({});
}

void BM_DirectHandlerCall(benchmark::State& state) {
    Start();
    auto counter = std::make_shared<Counter>();
    auto handler = GameCore::MessageHandler<OnPursuitEngaged>::Bind<&Counter::On>(counter);
    for (auto _ : state) {
        // The message is allocated inside the timed loop here as in the bus benchmark, so the
        // difference between the two is the posting and dispatching, not the construction.
        for (int64_t i = 0; i < state.range(0); ++i) handler.Invoke(std::make_shared<OnPursuitEngaged>(i));
    }
    benchmark::DoNotOptimize(counter->sum);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DirectHandlerCall)->Arg(1)->Arg(64);

void BM_PostAndDispatch(benchmark::State& state) {
    Start();
    auto counter = std::make_shared<Counter>();
    // The port subscribed to here must be the one posted to below, both 1, or the counter would
    // receive nothing.
    GameCore::Messenger::Subscribe<OnPursuitEngaged>(GameCore::MessageHandler<OnPursuitEngaged>::Bind<&Counter::On>(counter), 1);
    for (auto _ : state) {
        // The whole batch is posted before one dispatch: with 64, that is 64 posts and a single
        // Dispatch, whose fixed cost is shared by the batch.
        for (int64_t i = 0; i < state.range(0); ++i) std::make_shared<OnPursuitEngaged>(i)->Post(1);
        GameCore::Messenger::Dispatch();
    }
    benchmark::DoNotOptimize(counter->sum);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PostAndDispatch)->Arg(1)->Arg(64);

void BM_BareSend(benchmark::State& state) {
    Start();
    uint8_t record[16] = {};
    for (auto _ : state) {
        GameCore::Net::SendGameplayMessage(record, 16);
        // Empties the host's list of sent records so that it does not grow with the iteration
        // count. The synchronise benchmark pays for the same clearing.
        gchost::TheWorld().net.sent.clear();
    }
}
BENCHMARK(BM_BareSend);

void BM_Synchronize(benchmark::State& state) {
    Start();
    // One message serves all iterations, so its allocation stays out of the timing.
    auto message = std::make_shared<OnPursuitEngaged>(42);
    for (auto _ : state) {
        message->Synchronize(1);
        gchost::TheWorld().net.sent.clear();
    }
}
BENCHMARK(BM_Synchronize);

}  // namespace
