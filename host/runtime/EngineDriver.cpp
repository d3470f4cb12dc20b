#include "runtime/EngineDriver.h"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <ostream>
#include <stdexcept>

#include "runtime/Module.h"
#include "runtime/Runtime.h"
#include "world/Clock.h"
#include "world/Gameplay.h"
#include "world/World.h"

namespace gchost {

namespace {

using Wrap = void* (*)(int64_t);
using Create = void* (*)(void*, void*);
using Call = void (*)(void*);
using Update = void (*)(void*, float);

class EngineDriver final : public FrameDriver {
public:
    void Begin(HostContext& context) override {
        module_ = context.module;
        if (module_ == nullptr) throw std::runtime_error("the engine loop needs a loaded module");
        dump_ = context.options.dumpWorkflows;

        // The engine's gameplay root objects live for the whole run.
        void* repository = TheWorld().objects.MakePermanent<HostEventRepository>();
        void* manager = TheWorld().objects.MakePermanent<HostInternalManager>();
        repositoryHandle_ = module_->Entry<Wrap>("GameCore.InternalEventRepository", ".ctor(Int64)")(
            static_cast<int64_t>(reinterpret_cast<intptr_t>(repository)));
        managerHandle_ = module_->Entry<Wrap>("GameCore.InternalManager", ".ctor(Int64)")(
            static_cast<int64_t>(reinterpret_cast<intptr_t>(manager)));
        engine_ = module_->Entry<Create>(
            "GameCore.Engine", "Create(GameCore.InternalEventRepository,GameCore.InternalManager)")(repositoryHandle_,
                                                                                                  managerHandle_);
        if (engine_ == nullptr) throw std::runtime_error("GameCore.Engine.Create failed");
        update_ = module_->Entry<Update>("GameCore.Engine", "Update(Single)");
        module_->Entry<Call>("GameCore.Engine", "Ready()")(engine_);
    }

    void Frame(HostContext&, int64_t, double step) override {
        AdvanceClock(static_cast<float>(step));
        update_(engine_, static_cast<float>(step));
        ++frames_;
    }

    void End(HostContext& context) override {
        if (engine_ == nullptr) return;
        if (dump_) DumpWorkflows(context);
        module_->Entry<Call>("GameCore.Engine", "Cleanup()")(engine_);
        module_->Entry<Call>("GameCore.Engine", "Shutdown()")(engine_);
        for (void* handle : {engine_, managerHandle_, repositoryHandle_}) {
            if (handle != nullptr) module_->Release(handle);
        }
        engine_ = managerHandle_ = repositoryHandle_ = nullptr;
    }

    void Report(nlohmann::json& document) const override {
        document["engine"] = {{"frames", frames_}, {"simulationTime", TheWorld().clock.seconds}};
    }

private:
    // The module traces the running workflows, under a heading in the plain output; a run
    // whose game flow has already completed has none.
    void DumpWorkflows(HostContext& context) {
        const bool plain = !context.options.json;
        if (plain) context.out << "Workflows running after " << frames_ << (frames_ == 1 ? " frame:\n" : " frames:\n") << std::flush;
        const uint64_t before = TheConsole().Total();
        module_->Entry<Call>("GameCore.Engine", "DumpWorkflows()")(engine_);
        if (plain && TheConsole().Total() == before) context.out << "  none\n";
    }

    Module* module_ = nullptr;
    bool dump_ = false;
    void* repositoryHandle_ = nullptr;
    void* managerHandle_ = nullptr;
    void* engine_ = nullptr;
    Update update_ = nullptr;
    int64_t frames_ = 0;
};

}  // namespace

std::unique_ptr<FrameDriver> MakeEngineDriver(HostContext&) { return std::make_unique<EngineDriver>(); }

}  // namespace gchost
