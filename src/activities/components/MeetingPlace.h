#pragma once
// A meeting place has no starting grid: each entrant's car is put at one of the layout's
// locators, chosen by its grid index, and the camera is held inside a cylinder that the
// event's record names.

#include <cstdint>
#include <memory>

#include "activities/components/Component.h"
#include "activities/components/TearDownStep.h"
#include "activities/components/StartingGrid.h"

namespace GameCore::Activities::Event::Components {

/// Warps every entrant to locator (grid index, taken unsigned, modulo the number of
/// locators) of the event's layout; without locators no entrant moves.
class PlaceAtLocators : public PlaceEntrants {
public:
    GC_CLASS_NAME("GameCore.Activities.Event.Components.PlaceAtLocators")
    static constexpr uint32_t kLocators = 0x785796c1;  // layout: array of keys
    using PlaceEntrants::PlaceEntrants;

protected:
    void CreateWarps() override;
};

/// Clears every camera bound; switched on, it then assigns the cylinder of the record that
/// the event's record names: its stored position (render coordinates, unconverted) and two
/// measures (0.0 when absent).
class SetCameraBounds : public Component, public TearDownStep {
public:
    GC_CLASS_NAME("GameCore.Activities.Event.Components.SetCameraBounds")
    static constexpr uint32_t kBounds = 0xc34e9643;        // event record: key
    static constexpr uint32_t kFirstMeasure = 0xba847865;   // bounds record: float
    static constexpr uint32_t kSecondMeasure = 0x39bf8002;  // bounds record: float
    SetCameraBounds(const std::shared_ptr<GameCore::Event>& event, bool enable) : Component(event), Enable(enable) {}
    void Execute(const GameCore::Workflow::ContextPtr& context) override { ApplyOnce(); }
    void Apply() override;
    [[nodiscard]] std::optional<gamecore::EngineThing> Gives() const override { return gamecore::EngineThing{gamecore::Taken::Course}; }
    [[nodiscard]] bool GivesBackForAnEvent() const override { return !Enable; }

private:
    bool Enable;
};

}  // namespace GameCore::Activities::Event::Components
