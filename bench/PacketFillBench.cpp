// A final results request as the module answers it: reset the route packet, write the
// packet-level values, then one line per entrant with its fields, held time span and
// vehicle record, and hand it over. Against a baseline of the same number of bare engine
// calls, so the store's own cost shows as the ratio.

#include <benchmark/benchmark.h>

#include "core/EngineBinding.h"
#include "gameplay/TimeSpan.h"
#include "net/ArbitratedPacket.h"
#include "net/Callbacks.h"
#include "runtime/Module.h"
#include "surface/Registration.h"
#include "world/PacketStore.h"
#include "world/World.h"

namespace {

void Start() {
    gchost::ResetWorld();
    static auto module = gchost::Module::FromExport(&__VornicInitializeAndRegisterDll);
    module->Start({});
}

constexpr int kCallsPerLine = 14;

void BM_BareEngineCalls(benchmark::State& state) {
    Start();
    const int64_t calls = 4 + state.range(0) * kCallsPerLine;
    for (auto _ : state)
        for (int64_t i = 0; i < calls; ++i) benchmark::DoNotOptimize(gamecore::engine::GameCore__Ports__Gameplay__76());
}
BENCHMARK(BM_BareEngineCalls)->Arg(1)->Arg(8)->Arg(32);

void BM_RouteResultsFill(benchmark::State& state) {
    Start();
    auto packet = std::make_shared<Interop::RouteArbitratedPacket>();
    void* callbackPointer = gchost::MakeCallback();
    auto callback = Interop::ICallback::FromPointer(callbackPointer);
    const std::string name = "Entrant";
    for (auto _ : state) {
        packet->Reset();
        packet->set_NumLaps(3);
        GameCore::TimeSpan::CopyTo(gamecore::TimeSpan(0), packet->GetEventTimeout());
        for (int64_t i = 0; i < state.range(0); ++i) {
            auto line = packet->CreateEntrantArbitratedPacket();
            line->set_PersonaId(i);
            line->SetPersonaName(name);
            line->SetMotto(name);
            line->set_HasArbitrated(false);
            line->set_FinishReason(GameCore::FinishReason::kReason_CrossedFinish);
            line->set_Rank(static_cast<uint32_t>(i + 1));
            line->set_Level(10);
            line->set_IconIndex(1);
            line->set_IsLocal(i == 0);
            line->set_EventDuration(61.5f);
            line->GetVehicleInfo()->set_Heat(1.0f);
            line->set_BestLapDuration(20.25f);
            line->set_TopSpeed(150.0f);
        }
        callback->Respond(packet);
        gchost::TheWorld().packets.responses.clear();
        gchost::FindCallback(callbackPointer)->received.clear();
    }
}
BENCHMARK(BM_RouteResultsFill)->Arg(1)->Arg(8)->Arg(32);

}  // namespace
