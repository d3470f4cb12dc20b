/*
 * Moves the host's side of the world once a frame and carries what happens there into the module.
 * Begin looks up the module's entries, stores them as callbacks in TheWorld().moving and makes the
 * scenario's gameplay triggers; Frame advances the world by the frame's step; End disposes the
 * triggers and clears the callbacks. Report turns the state left in TheWorld().moving into JSON,
 * and still works after End because it makes no call into the module.
 */
#include "runtime/MovingWorldDriver.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

#include <nlohmann/json.hpp>

#include "runtime/Module.h"
#include "runtime/Runtime.h"
#include "world/AttributeDatabase.h"
#include "world/Services.h"
#include "world/World.h"

namespace gchost {

namespace {

using Wrap = void* (*)(int64_t);
using MakeTrigger = void* (*)(uint32_t, int32_t, void*, void*, float);
using Call = void (*)(void*);

// The module's vector constructor takes a native address as an Int64, so pointers pass through
// this.
int64_t AsInt64(void* pointer) { return static_cast<int64_t>(reinterpret_cast<intptr_t>(pointer)); }

nlohmann::json Position(const std::array<float, 3>& p) { return nlohmann::json::array({p[0], p[1], p[2]}); }

/// A car's control override as the document names it: "none" while its driver controls it.
const char* ControlText(ControlOverride control) {
    // A value outside the enumerators also ends up as "none".
    switch (control) {
        case ControlOverride::kCoast: return "coast";
        case ControlOverride::kStop: return "stop";
        case ControlOverride::kNone: break;
    }
    return "none";
}

/// Every marker the HUD's tracker list has shown, sample by sample.
nlohmann::json TrackersReport(const TrackersState& trackers) {
    // Created as an array so that a run without trackers reports [] and not null.
    nlohmann::json list = nlohmann::json::array();
    for (const ShownTracker& shown : trackers.shown) {
        nlohmann::json samples = nlohmann::json::array();
        // A sample without a car gets null for "car", which keeps it apart from a car standing at
        // the origin.
        for (const TrackerSample& s : shown.samples)
            samples.push_back({{"step", s.step},
                               {"tick", s.tick},
                               {"x", s.x},
                               {"y", s.y},
                               {"distance", s.distance},
                               {"visible", s.visible},
                               {"car", s.hasCar ? Position(s.car) : nlohmann::json()}});
        // Names are held as single-byte characters, while the JSON library requires UTF-8 when it
        // writes the document: the byte E9 becomes C3 A9.
        list.push_back({{"id", shown.id}, {"name", Latin1ToUtf8(shown.name)}, {"listed", shown.listed}, {"samples", samples}});
    }
    return list;
}

class MovingWorldDriver final : public FrameDriver {
public:
    void Begin(HostContext& context) override {
        Module* module = context.module;
        // Without a module no callback is set and no trigger made, so End has nothing to dispose
        // and never touches the null module_.
        if (module == nullptr) return;
        module_ = module;
        StreamingState& streaming = TheWorld().moving.streaming;
        const GcMethodRecord* in = module->FindMethod("GameCore.Streaming.ITokenListener", "OnStreamIn()");
        const GcMethodRecord* out = module->FindMethod("GameCore.Streaming.ITokenListener", "OnStreamOut()");
        // FindMethod returns null where Entry throws, so a module without the listener interface
        // still runs, merely without stream notices. Both methods must be there, as the callback
        // picks between them.
        if (in != nullptr && out != nullptr) {
            auto callIn = reinterpret_cast<void (*)(void*)>(in->entry);
            auto callOut = reinterpret_cast<void (*)(void*)>(out->entry);
            streaming.notify = [callIn, callOut](void* listener, bool streamedIn) { (streamedIn ? callIn : callOut)(listener); };
        }
        streaming.releaseListener = [module](void* listener) { module->Release(listener); };

        // Driven cars' entries into and exits from volumes go to the module's stimulus entry.
        CollisionState& collision = TheWorld().moving.collision;
        // This entry is required: Entry throws when it is missing, which ends the run. The address
        // is looked up once and kept in the callback.
        auto dispatch =
            module->Entry<void (*)(uint32_t, int64_t, int32_t)>("GameCore.Collision.Trigger", "DispatchStimulus(UInt32,Int64,TriggerStimulus)");
        collision.report = [dispatch](int32_t id, int64_t object, int32_t stimulus) { dispatch(static_cast<uint32_t>(id), object, stimulus); };
        // Comes after the report callback is set, so stimuli already have a way into the module
        // when a trigger is enabled.
        for (const ScenarioTrigger& planned : collision.gameplayTriggers) MakeGameplayTrigger(*module, planned);
    }
    void Frame(HostContext&, int64_t, double step) override {
        // Loads that fall due in this frame complete before the police and the cars advance.
        AdvanceLoads();  // asynchronous record loads complete after their delay
        AdvancePolice(static_cast<float>(step));
        Step(step);
    }
    void End(HostContext&) override {
        // The host disposes the triggers it made; then the module may be gone after the run:
        // stop calling into it.
        for (void* trigger : triggers_) {
            // Dispose needs a valid handle, so the release comes second. module_ is set here,
            // because triggers_ is filled only after Begin has stored it.
            module_->Entry<Call>("GameCore.Trigger", "Dispose()")(trigger);
            module_->Release(trigger);
        }
        // Emptied so that a second End would not dispose the same handles again. made_ is kept,
        // since the report still lists the triggers after the run.
        triggers_.clear();
        TheWorld().moving.collision.report = nullptr;
        TheWorld().moving.streaming.notify = nullptr;
        TheWorld().moving.streaming.releaseListener = nullptr;
    }
    void Report(nlohmann::json& document, const DocumentMembers& wanted) const override {
        const MovingWorld& moving = TheWorld().moving;
        if (wanted.Wants("trackers")) document["trackers"] = TrackersReport(moving.trackers);
        // The lists below grow with the run, so they are not built for an account that does not
        // ask for them.
        if (!wanted.Wants("movingWorld")) return;
        nlohmann::json cars = nlohmann::json::array();
        for (const HostVehicle* car : moving.vehicles.cars) {
            nlohmann::json warps = nlohmann::json::array();
            for (const HostVehicle::Warp& warp : car->warps) warps.push_back({{"tick", warp.tick}, {"position", warp.position}});
            // A car without a script reports 0 laps.
            cars.push_back({{"name", Latin1ToUtf8(car->name)}, {"worldId", car->worldId}, {"position", car->position}, {"speed", car->speed},
                            {"laps", car->hasScript ? car->script.laps : 0}, {"warps", warps}, {"pinned", car->pinned},
                            {"control", ControlText(car->control)}});
        }
        // An empty driver name and a world id of 0 both mean "none" here and are written as null.
        nlohmann::json placements = nlohmann::json::array();
        for (const VehiclePlacement& placed : moving.vehicles.placements)
            placements.push_back({{"driver", placed.driver.empty() ? nlohmann::json() : nlohmann::json(Latin1ToUtf8(placed.driver))},
                                  {"worldId", placed.worldId != 0 ? nlohmann::json(placed.worldId) : nlohmann::json()},
                                  {"position", Position(placed.position)}});
        nlohmann::json stimuli = nlohmann::json::array();
        // Each stimulus becomes a plain array in the order trigger, object, stimulus: [3, 7, 1] is
        // stimulus 1 from object 7 at trigger 3.
        for (const auto& s : moving.collision.stimuli) stimuli.push_back({s.triggerId, s.objectId, s.stimulus});
        nlohmann::json triggers = nlohmann::json::array();
        for (const auto& [key, volumeId] : made_) triggers.push_back({{"key", key}, {"volumeId", volumeId}});
        document["movingWorld"] = {{"steps", moving.steps}, {"seconds", moving.seconds}, {"vehicles", cars},
                                   {"stimuli", stimuli}, {"stimuliSince", moving.collision.stimuliSince},
                                   {"triggers", triggers}, {"placements", placements},
                                   {"refusedWarps", moving.vehicles.refusedWarps}};
    }

private:
    /// A gameplay trigger made as the engine makes one for a world trigger, enabled when the
    /// scenario says so; the host keeps its reference until the end of the run.
    void MakeGameplayTrigger(const Module& module, const ScenarioTrigger& planned) {
        World& world = TheWorld();
        auto wrap = module.Entry<Wrap>("UMath.Vector3", ".ctor(Int64)");
        HostVector3* position = world.objects.Make<HostVector3>(planned.position[0], planned.position[1], planned.position[2]);
        HostVector3* size = world.objects.Make<HostVector3>(planned.size[0], planned.size[1], planned.size[2]);
        void* positionHandle = wrap(AsInt64(position));
        void* sizeHandle = wrap(AsInt64(size));
        // Both counts are taken before the constructor runs, so that what it added can be told
        // from what was there: a volume on success, console lines on failure.
        const size_t volumesBefore = world.moving.collision.volumes.size();
        const uint64_t linesBefore = TheConsole().Total();
        void* trigger = module.Entry<MakeTrigger>("GameCore.Trigger", ".ctor(UInt32,TriggerType,UMath.Vector3,UMath.Vector3,Single)")(
            planned.key, planned.type, positionHandle, sizeHandle, planned.parameter);
        // The handles go first, then the vectors they were made from. This happens ahead of the
        // null check so that the failing path gives them back too.
        module.Release(positionHandle);
        module.Release(sizeHandle);
        world.objects.Release<HostVector3>(position);
        world.objects.Release<HostVector3>(size);
        if (trigger == nullptr) {
            // Told by its place and key as the scenario writes them, with what the module traced.
            std::string why;
            const Console& console = TheConsole();
            // Total() may have grown by more than the console still holds, so the count is capped:
            // with 1500 new lines and 1000 held, 1000 are searched.
            const size_t written = static_cast<size_t>(std::min<uint64_t>(console.Total() - linesBefore, console.lines.size()));
            // Counts back from the end, so the oldest new line is read first: with 10 lines held
            // and 3 new, indexes 7, 8, 9. The first match ends the search. The 9 skipped
            // characters are the length of " failed: ", so "X failed: no room" yields ": no room".
            for (size_t i = written; i > 0 && why.empty(); --i)
                if (const size_t at = console.lines[console.lines.size() - i].find(" failed: "); at != std::string::npos)
                    why = ": " + Latin1ToUtf8(console.lines[console.lines.size() - i].substr(at + 9));
            // When no line matched, `why` is empty and the message ends with the type.
            throw std::runtime_error(planned.where + ": the module made no trigger of the key " + KeyText(planned.key) + ", type " +
                                     std::to_string(planned.type) + why);
        }
        if (planned.enabled) module.Entry<Call>("GameCore.Trigger", "Enable()")(trigger);
        const auto& volumes = world.moving.collision.volumes;
        // The constructor returns no volume id, so it is taken from the last volume if the list
        // has grown since the count above; 0 records that none was added.
        made_.emplace_back(planned.key, volumes.size() > volumesBefore ? volumes.back()->id : 0);
        triggers_.push_back(trigger);
    }

    // Borrowed from the host context and not owned; null until Begin has seen a module.
    Module* module_ = nullptr;
    std::vector<void*> triggers_;                      // the host's references to the triggers it made
    std::vector<std::pair<uint32_t, int32_t>> made_;   // each trigger's key and its volume's id
};

}  // namespace

std::unique_ptr<FrameDriver> MakeMovingWorldDriver() { return std::make_unique<MovingWorldDriver>(); }

}  // namespace gchost
