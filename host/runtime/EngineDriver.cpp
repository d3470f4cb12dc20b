#include "runtime/EngineDriver.h"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <ostream>
#include <stdexcept>
#include <string_view>

#include "runtime/Module.h"
#include "runtime/Runtime.h"
#include "world/Clock.h"
#include "world/Gameplay.h"
#include "world/SessionStep.h"
#include "world/World.h"

namespace gchost {

namespace {

/// The camera preset under which the engine shows the car a spectating player watches.
constexpr std::string_view kSpectatePreset = "QyActionSpectate";

using Wrap = void* (*)(int64_t);
using Create = void* (*)(void*, void*);
using Call = void (*)(void*);
using Get = void* (*)(void*);
using Update = void (*)(void*, float);
using AddEvent = void (*)(void*, void*);

int64_t AsInt64(void* pointer) { return static_cast<int64_t>(reinterpret_cast<intptr_t>(pointer)); }

/// What the engine side saw of the gameplay model: the streaming monitor, each engine-side
/// event, the repository's refreshes and the objective monitor.
nlohmann::json GameplayReport() {
    const World& world = TheWorld();
    const HostStreamingMonitor* monitor = world.moving.streaming.monitor;
    nlohmann::json events = nlohmann::json::array();
    for (const HostInternalEvent* event : world.gameplay.events)
        events.push_back({{"readied", event->readiedWith != nullptr},
                          {"registrations", event->registrations},
                          {"unregistrations", event->unregistrations},
                          {"launches", event->launches.size()},
                          {"cleanups", event->cleanups},
                          {"disposed", event->disposed}});
    const HostObjectiveMonitor* objectives = world.gameplay.objectiveMonitor;
    return {{"streamingMonitor",
             {{"enabled", monitor != nullptr && monitor->enabled},
              {"enables", monitor ? monitor->enables : 0},
              {"disables", monitor ? monitor->disables : 0}}},
            {"events", events},
            {"objectives",
             {{"readies", objectives ? objectives->readies : 0},
              {"cleanups", objectives ? objectives->cleanups : 0},
              {"forwarded", objectives ? objectives->forwarded.size() : 0}}}};
}

class EngineDriver final : public FrameDriver {
public:
    void Begin(HostContext& context) override {
        module_ = context.module;
        if (module_ == nullptr) throw std::runtime_error("the engine loop needs a loaded module");
        dump_ = context.options.dumpWorkflows;

        // The engine's gameplay root objects live for the whole run.
        repository_ = TheWorld().objects.MakePermanent<HostEventRepository>();
        void* manager = TheWorld().objects.MakePermanent<HostInternalManager>();
        repositoryHandle_ = module_->Entry<Wrap>("GameCore.InternalEventRepository", ".ctor(Int64)")(AsInt64(repository_));
        managerHandle_ = module_->Entry<Wrap>("GameCore.InternalManager", ".ctor(Int64)")(AsInt64(manager));
        engine_ = module_->Entry<Create>(
            "GameCore.Engine", "Create(GameCore.InternalEventRepository,GameCore.InternalManager)")(repositoryHandle_,
                                                                                                  managerHandle_);
        if (engine_ == nullptr) throw std::runtime_error("GameCore.Engine.Create failed");
        update_ = module_->Entry<Update>("GameCore.Engine", "Update(Single)");
        // A refresh of the engine's repository enters its new definitions into the module's catalogue.
        catalogue_ = module_->Entry<Get>("GameCore.Engine", "get_EventRepository()")(engine_);
        TheWorld().gameplay.catalogue = catalogue_;
        auto wrap = module_->Entry<Wrap>("GameCore.InternalEventDefinition", ".ctor(Int64)");
        auto add = module_->Entry<AddEvent>("GameCore.EventRepository", "AddEvent(GameCore.InternalEventDefinition)");
        TheWorld().gameplay.enterIntoCatalogue = [module = module_, wrap, add, catalogue = catalogue_](HostInstance* definition) {
            void* handle = wrap(AsInt64(definition));
            add(catalogue, handle);
            if (handle != nullptr) module->Release(handle);
        };
        // The engine tells the module's opponent registry of every driver it removes.
        TheWorld().gameplay.leaveRegistry = [module = module_](const HostOpponent& driver) { LeaveRegistry(*module, driver); };
        module_->Entry<Call>("GameCore.Engine", "Ready()")(engine_);
    }

    void Frame(HostContext&, int64_t, double step) override {
        AdvanceClock(step);
        // Only while the local player spectates (the camera shows the spectate preset): the
        // lengths first, no scan of the text.
        if (std::string_view(TheWorld().services.camera.preset) == kSpectatePreset) WatchSpectateTarget();
        update_(engine_, static_cast<float>(step));
        ++frames_;
    }

    void End(HostContext& context) override {
        if (engine_ == nullptr) return;
        if (dump_) DumpWorkflows(context);
        module_->Entry<Call>("GameCore.Engine", "Cleanup()")(engine_);
        module_->Entry<Call>("GameCore.Engine", "Shutdown()")(engine_);
        TheWorld().gameplay.enterIntoCatalogue = nullptr;
        TheWorld().gameplay.leaveRegistry = nullptr;
        TheWorld().gameplay.catalogue = nullptr;
        for (void* handle : {catalogue_, engine_, managerHandle_, repositoryHandle_}) {
            if (handle != nullptr) module_->Release(handle);
        }
        catalogue_ = engine_ = managerHandle_ = repositoryHandle_ = nullptr;
    }

    void Report(nlohmann::json& document, const DocumentMembers& wanted) const override {
        if (wanted.Wants("engine")) document["engine"] = {{"frames", frames_}, {"simulationTime", TheWorld().clock.seconds}};
        if (!wanted.Wants("gameplay")) return;
        nlohmann::json gameplay = GameplayReport();
        gameplay["catalogue"] = {{"refreshes", repository_ ? repository_->refreshes : 0},
                                 {"entered", repository_ ? repository_->entered.size() : 0}};
        const CameraState& camera = TheWorld().services.camera;
        nlohmann::json watched = nlohmann::json::array();
        for (const CameraState::Watch& watch : camera.watched)
            watched.push_back({{"worldId", watch.worldId}, {"from", watch.from}, {"to", watch.to}, {"position", watch.position}});
        gameplay["spectate"] = {{"requests", camera.spectateRequests}, {"watched", std::move(watched)}};
        document["gameplay"] = std::move(gameplay);
    }

private:
    /// While the local player spectates (the camera shows the spectate preset), the engine
    /// asks the running event's spectate method which car to show, once a frame before the
    /// update: the module's components then read the same choice in this frame.
    [[gnu::noinline]] void WatchSpectateTarget() {
        CameraState& camera = TheWorld().services.camera;
        const HostInternalEvent* running = TheWorld().gameplay.currentEvent;
        if (running == nullptr || running->event == nullptr) return;
        void* method = module_->Entry<Get>("GameCore.Event", "get_SpectateMethod()")(running->event);
        if (method == nullptr) return;  // the event's record names none
        const uint32_t shown =
            module_->Entry<uint32_t (*)(void*, void*)>("GameCore.ISpectateMethod", "UpdateTarget(GameCore.Event)")(method, running->event);
        module_->Release(method);
        ++camera.spectateRequests;
        const auto worldId = static_cast<int32_t>(shown);
        const int64_t now = TheWorld().clock.ticks;
        // A new spell when the car changes or the player spectates again.
        const bool again = frames_ != lastWatchFrame_ + 1;
        lastWatchFrame_ = frames_;
        if (again || camera.watched.empty() || camera.watched.back().worldId != worldId) camera.watched.push_back({worldId, now, now, {}});
        CameraState::Watch& watch = camera.watched.back();
        watch.to = now;
        if (const HostVehicle* car = TheWorld().moving.vehicles.FindByWorldId(worldId)) watch.position = car->position;
    }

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
    HostEventRepository* repository_ = nullptr;
    void* repositoryHandle_ = nullptr;
    void* catalogue_ = nullptr;  // the module's event catalogue
    void* managerHandle_ = nullptr;
    void* engine_ = nullptr;
    Update update_ = nullptr;
    int64_t frames_ = 0;
    int64_t lastWatchFrame_ = -2;  // the frame of the last request for the car to show
};

}  // namespace

std::unique_ptr<FrameDriver> MakeEngineDriver(HostContext&) { return std::make_unique<EngineDriver>(); }

}  // namespace gchost
