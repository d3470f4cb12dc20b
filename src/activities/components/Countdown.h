#pragma once
// From the grid to the running clock: the local player's countdown flasher, the attempt at
// a perfect launch and the launch itself.

#include <cstdint>
#include <memory>

#include "activities/components/Component.h"
#include "core/EventArgs.h"

namespace GameCore {
class FlasherBase;
}

namespace GameCore::Activities::Entrant::Components {

/// The local player's run queues a countdown flasher of the key and waits until the front
/// end reports it finished; every other entrant's run ends at once. Leaving it earlier
/// withdraws its handler (the flasher stays queued), so no later report reaches it.
class Countdown : public Component {
public:
    GC_CLASS_NAME("GameCore.Activities.Entrant.Components.Countdown")
    static constexpr uint32_t kRaceFlasher = 0x540536ad;
    static constexpr uint32_t kTeamEscapeFlasher = 0x8304717;

    Countdown(const std::shared_ptr<GameCore::Event>& event, const std::shared_ptr<GameCore::EntrantInfo>& entrant, uint32_t flasherKey)
        : Component(event, entrant), FlasherKey(flasherKey) {}
    ~Countdown() override;

    void Execute(const GameCore::Workflow::ContextPtr& context) override;
    void Close() override;
    void Abandon() override;
    void OnFlasherFinished(const std::shared_ptr<FlasherBase>& sender, const std::shared_ptr<gamecore::EventArgs>& args);

    [[nodiscard]] const std::shared_ptr<FlasherBase>& get_Flasher() const { return Flasher; }

private:
    /// Takes the handler off the flasher and forgets it.
    void ForgetFlasher();

    std::shared_ptr<FlasherBase> Flasher;  // while the run waits for it
    uint32_t FlasherKey;
    std::shared_ptr<GameCore::Workflow::Bookmark> Bookmark_;
};

/// The local player with the perfect-start skill learned, and a scoring state that keeps
/// perfect starts: the engine judges the launch; a perfect one queues its flasher and tells
/// the HUD (with the persona id's low 32 bits), and the state records success or failure.
/// Anyone else, or a player without the skill, leaves the state as it is.
class TryPerfectLaunch : public Component {
public:
    GC_CLASS_NAME("GameCore.Activities.Entrant.Components.TryPerfectLaunch")
    static constexpr uint32_t kPerfectLaunchFlasher = 0x5c41db9b;
    using Component::Component;
    void Execute(const GameCore::Workflow::ContextPtr& context) override;
};

/// Starts the entrant's scoring clocks; for the local player, the engine-side event also
/// hears that the event was launched.
class Launch : public Component {
public:
    GC_CLASS_NAME("GameCore.Activities.Entrant.Components.Launch")
    using Component::Component;
    void Execute(const GameCore::Workflow::ContextPtr& context) override;
};

}  // namespace GameCore::Activities::Entrant::Components
