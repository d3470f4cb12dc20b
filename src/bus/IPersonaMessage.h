#pragma once
// GameCore.Interfaces.IPersonaMessage: a message about one entrant, named by persona id.

#include <cstdint>

#include "core/Object.h"

namespace GameCore::Interfaces {

class IPersonaMessage {
public:
    GC_INTERFACE_NAME("GameCore.Interfaces.IPersonaMessage")
    virtual ~IPersonaMessage() = default;
    [[nodiscard]] virtual int64_t get_PersonaId() const = 0;
};

}  // namespace GameCore::Interfaces
