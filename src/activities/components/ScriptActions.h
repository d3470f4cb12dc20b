#pragma once
// Script actions: small classes that event data attaches to trigger volumes and that the
// script-trigger listeners run when a car enters the volume. The data names an action by
// the id of its class's full name; the module's entry registers the two actions with the
// activator, which builds them with no reader.

#include <cstdint>
#include <memory>

#include "core/Object.h"

namespace GameCore {
class Event;
class EntrantInfo;
namespace Data {
class Collection;
}
}  // namespace GameCore

namespace GameCore::ScriptAction::Event {

/// An action of an event script trigger: given the event and the trigger's record.
class IScriptAction {
public:
    GC_INTERFACE_NAME("GameCore.ScriptAction.Event.IScriptAction")
    virtual ~IScriptAction() = default;
    virtual void Execute(const std::shared_ptr<GameCore::Event>& event, GameCore::Data::Collection& trigger) = 0;
};

/// Places police roadblocks at the trigger's spawn points (its children of the roadblock
/// class), in list order, each at the point's position and heading with the point's two
/// flags. Once every point is placed the action is done and places nothing again; a walk
/// that stops at a point of another class leaves it not done, so the next entry places
/// the points before that one again. A refused roadblock changes nothing.
class SpawnRoadblock : public gamecore::Object, public IScriptAction {
public:
    GC_CLASS_NAME("GameCore.ScriptAction.Event.SpawnRoadblock")
    static constexpr uint32_t kPointClass = 0x3bab94e3;

    void Execute(const std::shared_ptr<GameCore::Event>& event, GameCore::Data::Collection& trigger) override;
    [[nodiscard]] bool get_Done() const { return Done; }

private:
    bool Done = false;
};

}  // namespace GameCore::ScriptAction::Event

namespace GameCore::ScriptAction::Entrant {

/// An action of an entrant script trigger: given the event, the entrant whose car entered
/// and the trigger's record.
class IScriptAction {
public:
    GC_INTERFACE_NAME("GameCore.ScriptAction.Entrant.IScriptAction")
    virtual ~IScriptAction() = default;
    virtual void Execute(const std::shared_ptr<GameCore::Event>& event, const std::shared_ptr<GameCore::EntrantInfo>& entrant,
                         GameCore::Data::Collection& trigger) = 0;
};

/// Launches a rhino from each of the trigger's spawn points (its children of the rhino
/// class), in list order, stopping at the first point of another class: at the point's
/// position, with the direction of its heading times its speed as velocity. It keeps no
/// state, so every entry launches them again.
class SpawnRhino : public gamecore::Object, public IScriptAction {
public:
    GC_CLASS_NAME("GameCore.ScriptAction.Entrant.SpawnRhino")
    static constexpr uint32_t kPointClass = 0x9f2f97b9;

    void Execute(const std::shared_ptr<GameCore::Event>& event, const std::shared_ptr<GameCore::EntrantInfo>& entrant,
                 GameCore::Data::Collection& trigger) override;
};

}  // namespace GameCore::ScriptAction::Entrant
