/*
 * Countdown is the component that waits: Execute opens a bookmark, hooks a flasher and queues it,
 * and the flasher's finish notice leads to Close. TryPerfectLaunch and Launch do all their work
 * inside Execute and open no bookmark, so they end at once. In all three, LocalPlayerOf decides
 * whether the entrant is the local player.
 */
#include "activities/components/Countdown.h"

#include "activities/components/EntrantParts.h"
#include "core/Errors.h"
#include "engine/events/Hud.h"
#include "engine/events/Marshal.h"
#include "engine/world/Vehicle.h"
#include "gameplay/EntrantInfo.h"
#include "gameplay/Event.h"
#include "gameplay/FlasherManager.h"
#include "gameplay/Flashers.h"
#include "gameplay/Opponent.h"
#include "scoring/ScoringStates.h"
#include "workflow/ActivityExecutionContext.h"

namespace GameCore::Activities::Entrant::Components {

using gamecore::components::LocalPlayerOf;

// ---- Countdown ----

Countdown::~Countdown() { ForgetFlasher(); }

void Countdown::Execute(const Workflow::ContextPtr& context) {
    if (LocalPlayerOf(*RequireEntrant()) == nullptr) {
        Close();
        return;
    }
    // The bookmark keeps the component open after Execute returns. Bookmark and handler are both
    // in place before Add, so even a notice raised during Add would find a wait that Close can
    // end.
    Bookmark_ = context->CreateBookmark(std::nullopt, Workflow::BookmarkCallback(), Workflow::BookmarkOptions::MultiResume);
    Flasher = std::make_shared<FlasherBase>(FlasherKey);
    Flasher->add_Finished<&Countdown::OnFlasherFinished>(this);  // by address: withdrawn before this goes
    FlasherManager::get_Instance()->Add(Flasher);
}

void Countdown::OnFlasherFinished(const std::shared_ptr<FlasherBase>&, const std::shared_ptr<gamecore::EventArgs>&) {
    auto self = SharedAs<Countdown>();  // closing may let the last owner go
    Close();
}

// Flasher is null after the first call, so Close, Abandon and the destructor can each call this in
// any order.
void Countdown::ForgetFlasher() {
    if (Flasher == nullptr) return;
    Flasher->remove_Finished<&Countdown::OnFlasherFinished>(this);
    Flasher = nullptr;
}

void Countdown::Close() {
    // Taken from the field first: closing the bookmark lets the context close this again.
    if (std::shared_ptr<Workflow::Bookmark> bookmark = std::move(Bookmark_)) bookmark->Close();
    // A nested Close finds Bookmark_ empty, drops the flasher here and runs the base close; the
    // outer call then finds no flasher left and reaches the base close a second time.
    ForgetFlasher();
    WorkflowElement::Close();
}

void Countdown::Abandon() {
    Bookmark_ = nullptr;
    ForgetFlasher();
}

// ---- TryPerfectLaunch ----

void TryPerfectLaunch::Execute(const Workflow::ContextPtr&) {
    std::shared_ptr<Marshal> bridge = Marshal::Get();
    if (!gamecore::Deref(bridge.get(), "the session bridge").IsSkillLearned(DriverSkill::kDriverSkill_PerfectStart)) return;
    std::shared_ptr<EntrantInfo> entrant = RequireEntrant();
    Opponents::LocalHumanOpponent* player = LocalPlayerOf(*entrant);
    auto* record = dynamic_cast<Scoring::IPerfectStart*>(entrant->get_ScoringState().get());
    if (player == nullptr || record == nullptr) return;
    std::shared_ptr<Vehicle> vehicle = player->get_Vehicle();
    if (!gamecore::Deref(vehicle.get(), "the player's car").TryPerfectLaunch()) {
        record->set_PerfectStart(Skills::PerfectStart::kPerfectStart_Fail);
        return;
    }
    FlasherManager::get_Instance()->Add(std::make_shared<FlasherBase>(kPerfectLaunchFlasher));
    // The cast through uint32_t keeps the low 32 bits: a persona id of 0x100000005 arrives as 5,
    // and 0xFFFFFFFF as -1.
    gamecore::components::HudOf(*player).OnPerfectLaunchAcheived(static_cast<int32_t>(static_cast<uint32_t>(player->get_PersonaId())));
    record->set_PerfectStart(Skills::PerfectStart::kPerfectStart_Success);
}

// ---- Launch ----

void Launch::Execute(const Workflow::ContextPtr&) {
    std::shared_ptr<GameCore::Event> event = RequireEvent();
    std::shared_ptr<EntrantInfo> entrant = RequireEntrant();
    entrant->Launch(gamecore::components::ScoringOf(*event));
    if (LocalPlayerOf(*entrant) != nullptr) event->Launched();
}

}  // namespace GameCore::Activities::Entrant::Components
