#include "core/Hash.h"

namespace GameCore {

uint32_t Hash::Hash32(const gamecore::NullableString& text) {
    // Characters are bytes already, and the engine reads up to the first NUL, so a text
    // with an embedded NUL hashes like its part before it.
    return gamecore::engine::GameCore__Hash__Hash32__78(gamecore::ToEngineText(text, "GameCore.Hash.Hash32"));
}

}  // namespace GameCore
