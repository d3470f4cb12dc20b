#pragma once
// Applies the blackboard slots of a record and of its parent records for one phase: for
// each channel, the first slot whose flag word shares a bit with the phase's flags
// decides the board (the record's own slots before its parents', lower index first).

#include <cstdint>
#include <memory>

#include "engine/world/Gameplay.h"

namespace gamecore {

/// The array attribute of blackboard slots.
inline constexpr uint32_t kBlackBoardSlotsAttribute = 0x90be9824;

/// Returns the number of channels changed. The walk over parents remembers the records it
/// has visited, so a cycle of parent records ends the walk.
int ApplyBlackBoardSlots(const std::shared_ptr<Attrib::Gen::gameplay>& record, uint32_t phaseFlags);

}  // namespace gamecore
