#pragma once
// What the game holds of its events once they are over, read from the reference host's world:
// anything an event changed outside the module and did not give back, and the engine-side
// events not disposed. An event that gave everything back leaves `Left{}`.

#include <gtest/gtest.h>

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "workflow/WorkflowState.h"
#include "world/World.h"

namespace gamecore::e2e {

struct Left {
    std::vector<std::string> pinned;        // cars left pinned
    std::vector<std::string> overridden;    // cars left under a control override
    std::vector<std::string> gadgets;       // HUD gadgets left shown
    bool loadingScreen = false;
    std::vector<std::string> notCleanedUp;  // drivers prepared more often than cleaned up
    std::vector<std::string> behaviors;     // behaviours left loaded into drivers
    bool minimap = false;                   // the track layout left on the minimap
    bool pursuit = false;                   // a police pursuit left active
    std::string camera;                     // a preset the camera is left on other than the player's own (empty: none)
    bool ghosting = false;                  // the player's car left a ghost
    bool keyboardOff = false;               // the player's keyboard left switched off
    size_t timers = 0;                      // game timers left registered
    size_t eventsHeld = 0;                  // engine-side events not disposed
    bool operator==(const Left&) const = default;
    friend void PrintTo(const Left& left, std::ostream* out) {
        *out << "pinned " << ::testing::PrintToString(left.pinned) << ", overridden " << ::testing::PrintToString(left.overridden)
             << ", gadgets " << ::testing::PrintToString(left.gadgets) << ", loading screen " << left.loadingScreen << ", not cleaned up "
             << ::testing::PrintToString(left.notCleanedUp) << ", behaviours " << ::testing::PrintToString(left.behaviors) << ", minimap "
             << left.minimap << ", pursuit " << left.pursuit << ", camera \"" << left.camera << "\", ghosting " << left.ghosting
             << ", keyboard off " << left.keyboardOff << ", timers " << left.timers << ", events held " << left.eventsHeld;
    }
};

inline Left LeftOfTheGame() {
    const gchost::World& world = gchost::TheWorld();
    Left left;
    for (const gchost::HostVehicle* car : world.moving.vehicles.cars) {
        const std::string name = std::to_string(car->worldId) + " " + car->name;
        if (car->pinned) left.pinned.push_back(name);
        if (car->control != gchost::ControlOverride::kNone) left.overridden.push_back(name);
    }
    for (const gchost::HostHud* hud : world.session.huds)
        for (const auto& [name, shown] : hud->gadgets)
            if (shown) left.gadgets.push_back(name);
    left.loadingScreen = world.session.loading.screenShown;
    for (const gchost::HostOpponent* driver : world.gameplay.opponents) {
        if (driver->prepares > driver->cleanups) left.notCleanedUp.push_back(driver->name);
        for (const auto& [slot, behavior] : driver->behaviors) left.behaviors.push_back(driver->name + " " + gchost::HexKey(slot));
    }
    left.minimap = world.session.minimapTrackLayout;
    left.pursuit = world.services.police.pursuitActive;
    if (world.services.camera.preset != "QyActionDrive") left.camera = world.services.camera.preset;
    const auto& ghosting = world.session.bridge.ghosting;
    left.ghosting = !ghosting.empty() && ghosting.back().first;
    const auto& keyboard = world.session.bridge.keyboard;
    left.keyboardOff = !keyboard.empty() && !keyboard.back();
    if (gamecore::WorkflowState* workflow = gamecore::WorkflowIfAlive()) left.timers = workflow->timerRegistry.size();
    for (const gchost::HostInternalEvent* event : world.gameplay.events) left.eventsHeld += event->disposed ? 0 : 1;
    return left;
}

}  // namespace gamecore::e2e
