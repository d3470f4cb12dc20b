#pragma once
// An event in progress over the reference host, its drivers and entrants, and a component
// run alone as the root of a workflow instance.

#include <memory>
#include <string>

#include "engine/events/InternalOpponent.h"
#include "gameplay/EntrantInfo.h"
#include "gameplay/GameplayFixture.h"
#include "gameplay/Opponent.h"
#include "gameplay/OpponentManager.h"
#include "workflow/Sequence.h"

namespace gamecore::testing {

struct ComponentTest : GameplayTest {
    std::shared_ptr<GameCore::Event> event;

    /// Loads the event record (with more attributes as JSON) and creates the event.
    void MakeEvent(const std::string& extra = "", GameCore::ConnectionSupport connection = GameCore::ConnectionSupport::kConnectionOffline) {
        Load(EventRecord("Tests.TestFlow", "Tests.NamedScoring", extra));
        event = GameCore::Event::Create(engine->get_Manager(), 77, Key("events.test"), connection);
    }
    /// A driver of the engine, joined to the opponent registry as the engine joins it.
    std::shared_ptr<GameCore::Opponent> Join(gchost::OpponentKind kind, int64_t persona, const std::string& name = "") {
        gchost::HostOpponent& peer = World().gameplay.AddOpponent(kind, persona, name.empty() ? "driver" + std::to_string(persona) : name);
        GameCore::OpponentManager& registry = *engine->get_OpponentManager();
        if (kind == gchost::OpponentKind::LocalHuman)
            return registry.AddLocalHumanOpponent(GameCore::InternalLocalHumanOpponent::FromPointer(&peer));
        return registry.AddRemoteHumanOpponent(GameCore::InternalRemoteHumanOpponent::FromPointer(&peer));
    }
    /// A joined driver that the event takes as its next entrant.
    std::shared_ptr<GameCore::EntrantInfo> Enter(gchost::OpponentKind kind, int64_t persona, const std::string& name = "") {
        event->AddEntrant(Join(kind, persona, name));
        return event->get_Entrants().back();
    }
    static gchost::HostOpponent& Peer(const std::shared_ptr<GameCore::Opponent>& opponent) {
        return *World().gameplay.FindOpponent(opponent->get_InternalOpponent()->Pointer());
    }
    /// Runs the element alone, as the one step of a sequence as a flow runs it, until the
    /// instance's run queue is empty.
    static std::shared_ptr<WorkflowInstance> RunAlone(const ElementPtr& element) {
        auto sequence = std::make_shared<GameCore::Workflow::Activities::Sequence>();
        sequence->get_Children().push_back(element);
        auto instance = StartInstance(sequence);
        instance->Run(0);
        return instance;
    }
    /// The trace lines that mention one of the texts, in order.
    static std::vector<std::string> LinesWith(std::initializer_list<std::string_view> texts) {
        std::vector<std::string> out;
        for (const std::string& line : Console().lines)
            for (std::string_view text : texts)
                if (line.find(text) != std::string::npos) {
                    out.push_back(line);
                    break;
                }
        return out;
    }
};

}  // namespace gamecore::testing
