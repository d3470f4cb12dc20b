#pragma once
// The entrant graph of meeting places: the entrant's car is held while every entrant
// loads ("Entrants.Loading"), then freed, and the graph waits for as long as the meeting
// lasts until the entrant has a finish reason (a disconnected driver gets one); it then
// reports the local player's result, removes the event's gadgets, gives the car back to its
// driver and cleans the entrant up. Every entrant's graph is built alike; only the
// components that act for the local player alone behave differently when they run.

#include <memory>

#include "activities/graphs/Activity.h"

namespace GameCore::Activities::Entrant::Graphs {

class EntrantMeeting : public GameCore::Activities::Entrant::Activity {
public:
    GC_CLASS_NAME("GameCore.Activities.Entrant.Graphs.EntrantMeeting")
    static std::shared_ptr<EntrantMeeting> CreateDefault() { return std::make_shared<EntrantMeeting>(); }
    GameCore::Workflow::ElementPtr CreateBody() override;
};

}  // namespace GameCore::Activities::Entrant::Graphs
