// The message-handler bases that exist: the world level for the seventeen message classes
// activities wait for, the event level for three and the entrant level for eleven.

#include "workflow/MessageHandlerActivity.h"

#include "bus/messages/LocalMessages.h"
#include "bus/messages/OnGridOrdered.h"
#include "bus/messages/OnRespawn.h"
#include "bus/messages/OnTeleportTo.h"
#include "bus/messages/PursuitMessages.h"
#include "bus/messages/TriggerMessages.h"

namespace GameCore::Workflow::Activities {
// Explicit instantiation compiles the class's own members for each message class listed, so a type
// that does not derive from Message or has no kFullName is rejected when this file is compiled.
// The classes stay abstract: OnExecute and OnMessage are left to the activities that derive from
// them.
template class MessageHandler<Messages::OnEnterEvent>;
template class MessageHandler<Messages::OnEnterSafeHouse>;
template class MessageHandler<Messages::OnEnterWorld>;
template class MessageHandler<Messages::OnExtrapolate>;
template class MessageHandler<Messages::OnFinalStrike>;
template class MessageHandler<Messages::OnGridOrdered>;
template class MessageHandler<Messages::OnInterupt>;
template class MessageHandler<Messages::OnPursuitBusted>;
template class MessageHandler<Messages::OnPursuitCooldown>;
template class MessageHandler<Messages::OnPursuitEngaged>;
template class MessageHandler<Messages::OnPursuitEvaded>;
template class MessageHandler<Messages::OnPursuitRequested>;
template class MessageHandler<Messages::OnRespawn>;
template class MessageHandler<Messages::OnResumePostrace>;
template class MessageHandler<Messages::OnTeleportTo>;
template class MessageHandler<Messages::OnTriggerEnter>;
template class MessageHandler<Messages::OnTriggerExit>;
}  // namespace GameCore::Workflow::Activities

namespace GameCore::Activities::Event {
// In this namespace the name means the event-level template, which derives from the world-level
// one through EventLinked. Instantiating a class does not explicitly instantiate its bases, so the
// subscribing and closing members for these message classes come from the world list above, which
// has them too.
template class MessageHandler<Messages::OnFinalStrike>;
template class MessageHandler<Messages::OnGridOrdered>;
template class MessageHandler<Messages::OnTriggerEnter>;
}  // namespace GameCore::Activities::Event

namespace GameCore::Activities::Entrant {
// EntrantLinked sits on top of EventLinked here, so a constructor takes event, entrant and port in
// that order and keeps the first two weakly. These message classes are also in the world list.
template class MessageHandler<Messages::OnExtrapolate>;
template class MessageHandler<Messages::OnFinalStrike>;
template class MessageHandler<Messages::OnInterupt>;
template class MessageHandler<Messages::OnPursuitBusted>;
template class MessageHandler<Messages::OnPursuitCooldown>;
template class MessageHandler<Messages::OnPursuitEngaged>;
template class MessageHandler<Messages::OnPursuitEvaded>;
template class MessageHandler<Messages::OnRespawn>;
template class MessageHandler<Messages::OnResumePostrace>;
template class MessageHandler<Messages::OnTriggerEnter>;
template class MessageHandler<Messages::OnTriggerExit>;
}  // namespace GameCore::Activities::Entrant
