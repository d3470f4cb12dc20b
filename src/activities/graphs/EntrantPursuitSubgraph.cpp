#include "activities/graphs/EntrantPursuitSubgraph.h"

#include "activities/components/FinishWatchers.h"
#include "activities/components/FreeRoamWaits.h"
#include "activities/components/PlayerControls.h"
#include "activities/components/Timer.h"
#include "bus/Ports.h"
#include "engine/world/AttributeReader.h"
#include "engine/world/Gameplay.h"
#include "gameplay/EntrantInfo.h"
#include "gameplay/Event.h"
#include "gameplay/Flashers.h"
#include "gameplay/Opponent.h"
#include "types/Vector3.h"
#include "workflow/Signal.h"

namespace GameCore::Activities::Entrant::Graphs {

namespace {
namespace World = GameCore::Activities::Components;
namespace Mine = GameCore::Activities::Entrant::Components;
using namespace GameCore::Workflow::Activities;
using GameCore::Workflow::InArgument;
using GameCore::Workflow::InArgumentHandler;

constexpr auto kAnyReason = static_cast<FinishReason>(static_cast<int32_t>(0xffffffffu));
constexpr uint32_t kSpectateTime = 0xe9cc1dd3;  // seconds watching before the respawn
constexpr uint32_t kGhostTime = 0xa4f8ec09;     // seconds as a ghost after it
const char kAllBusted[] = "TeamEscape.AllBusted";

/// The event's duration attribute, read anew each time the argument is asked (0.0 when the
/// record lacks it); the record is held weakly, as the event owns it.
std::shared_ptr<InArgument<float>> EventSeconds(const std::shared_ptr<Data::Collection>& record, uint32_t key) {
    std::weak_ptr<Data::Collection> weak = record;
    return std::make_shared<InArgument<float>>(InArgumentHandler<float>(std::function<float()>([weak, key]() {
        return gamecore::attrib::ReadSingle(gamecore::Deref(weak.lock(), "the event's attributes").GetInternalCollection(), key);
    })));
}
}  // namespace

EntrantPursuitSubgraph::EntrantPursuitSubgraph(const std::shared_ptr<GameCore::Event>& event,
                                               const std::shared_ptr<GameCore::EntrantInfo>& entrant)
    : Activity(event, entrant),
      RespawnPosition(std::make_shared<GameCore::Workflow::Variable<std::shared_ptr<UMath::Vector3>>>()),
      RespawnDirection(std::make_shared<GameCore::Workflow::Variable<std::shared_ptr<UMath::Vector3>>>()),
      SpectatePersona(std::make_shared<GameCore::Workflow::Variable<int64_t>>()),
      RespawnSpeed(std::make_shared<GameCore::Workflow::Variable<float>>()),
      BustedFlasher(std::make_shared<GameCore::TeamEscapeBustedFlasher>()) {}

EntrantPursuitSubgraph::~EntrantPursuitSubgraph() = default;

GameCore::Workflow::ElementPtr EntrantPursuitSubgraph::CreateBody() {
    const std::shared_ptr<GameCore::Event> event = RequireEvent();
    const std::shared_ptr<GameCore::EntrantInfo> entrant = RequireEntrant();
    const bool local = IsLocalPlayer();
    const uint32_t port = Ports::get_Gameplay();
    const std::shared_ptr<GameCore::Vehicle> vehicle = entrant->get_Opponent()->get_Vehicle();
    const std::shared_ptr<Data::Collection>& record = event->get_Attributes();
    auto graph = MakeGraph("OpponentPursuitSubgraph: {0}",
                           {"initial", "inpursuit", "cooldown", "eluded", "busted", "spectate", "ghost", "post", "done"});
    auto& initial = StateOf(*graph, "initial");
    auto& inpursuit = StateOf(*graph, "inpursuit");
    auto& cooldown = StateOf(*graph, "cooldown");
    auto& eluded = StateOf(*graph, "eluded");
    auto& busted = StateOf(*graph, "busted");
    auto& spectate = StateOf(*graph, "spectate");
    auto& ghost = StateOf(*graph, "ghost");
    auto& post = StateOf(*graph, "post");

    // Shared between states; no state that can follow one of them runs it while it still runs.
    auto finished = std::make_shared<Mine::EntrantFinished>(event, entrant, kAnyReason);
    auto countUp = std::make_shared<SetSignal>(std::string(kAllBusted));
    auto countDown = std::make_shared<UnSetSignal>(std::string(kAllBusted));

    AddImmediate(initial, "inpursuit");

    AddTransition(inpursuit, "post", finished);

    AddTransition(cooldown, "post", finished);

    AddTransition(eluded, "inpursuit", std::make_shared<World::PursuitRequested>(port, PursuitInstigator::kInstigator_Collision));
    AddTransition(eluded, "post", finished);

    AddEntry(busted, countUp);
    AddListener(busted, std::make_shared<Mine::FinishEntrant>(event, entrant, FinishReason::kReason_Busted));
    AddTransition(busted, "post", finished);
    AddExit(busted, countDown);

    AddEntry(spectate, countUp);
    AddEntry(spectate, std::make_shared<World::OverrideVehicleControl>(vehicle, ::Control::Stop));
    if (local) AddTransition(spectate, "ghost", std::make_shared<World::Timer>(EventSeconds(record, kSpectateTime)));
    AddTransition(spectate, "post", finished);
    AddExit(spectate, countDown);

    AddEntry(ghost, std::make_shared<World::OverrideVehicleControl>(vehicle, ::Control::Release));
    AddTransition(ghost, "inpursuit", std::make_shared<World::Timer>(EventSeconds(record, kGhostTime)));
    AddTransition(ghost, "post", finished);

    AddEntry(post, countUp);
    AddImmediate(post, "done");
    return graph;
}

}  // namespace GameCore::Activities::Entrant::Graphs
