#include "runtime/MovingWorldDriver.h"

#include <nlohmann/json.hpp>

#include "runtime/Module.h"
#include "world/AttributeDatabase.h"
#include "world/Services.h"
#include "world/World.h"

namespace gchost {

namespace {

class MovingWorldDriver final : public FrameDriver {
public:
    void Begin(HostContext& context) override {
        Module* module = context.module;
        if (module == nullptr) return;
        StreamingState& streaming = TheWorld().moving.streaming;
        const GcMethodRecord* in = module->FindMethod("GameCore.Streaming.ITokenListener", "OnStreamIn()");
        const GcMethodRecord* out = module->FindMethod("GameCore.Streaming.ITokenListener", "OnStreamOut()");
        if (in != nullptr && out != nullptr) {
            auto callIn = reinterpret_cast<void (*)(void*)>(in->entry);
            auto callOut = reinterpret_cast<void (*)(void*)>(out->entry);
            streaming.notify = [callIn, callOut](void* listener, bool streamedIn) { (streamedIn ? callIn : callOut)(listener); };
        }
        streaming.releaseListener = [module](void* listener) { module->Release(listener); };
    }
    void Frame(HostContext&, int64_t, double step) override {
        AdvanceLoads();  // asynchronous record loads complete after their delay
        AdvancePolice(static_cast<float>(step));
        Step(step);
    }
    void End(HostContext&) override {
        // The module may be gone after the run: stop calling into it.
        TheWorld().moving.streaming.notify = nullptr;
        TheWorld().moving.streaming.releaseListener = nullptr;
    }
    void Report(nlohmann::json& document) const override {
        const MovingWorld& moving = TheWorld().moving;
        nlohmann::json cars = nlohmann::json::array();
        for (const HostVehicle* car : moving.vehicles.cars)
            cars.push_back({{"name", car->name}, {"worldId", car->worldId}, {"position", car->position}, {"speed", car->speed}});
        nlohmann::json stimuli = nlohmann::json::array();
        for (const auto& s : moving.collision.stimuli) stimuli.push_back({s.triggerId, s.objectId, s.stimulus});
        document["movingWorld"] = {{"steps", moving.steps}, {"seconds", moving.seconds}, {"vehicles", cars}, {"stimuli", stimuli}};
    }
};

}  // namespace

std::unique_ptr<FrameDriver> MakeMovingWorldDriver() { return std::make_unique<MovingWorldDriver>(); }

}  // namespace gchost
