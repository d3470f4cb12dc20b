/*
 * Derives one local message's kind from its class name.
 */
#include "bus/messages/LocalMessages.h"

#include <string>

#include "core/Hash.h"

namespace GameCore::Messages {

// Changing kFullName changes the kind.
OnResumeCountdown::OnResumeCountdown() : kind_(Hash::Hash32(std::string(kFullName))) {}

}  // namespace GameCore::Messages
