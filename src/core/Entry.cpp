/*
 * Writes one line when initialized, ignores the arguments and returns 0.
 */
#include "core/Entry.h"

#include "core/Trace.h"

namespace GameCore {

int32_t Entry::Initialize(const std::vector<std::string>& /*arguments*/) {
    gamecore::WriteLine("Scripting Initialized!");
    return 0;
}

}  // namespace GameCore
