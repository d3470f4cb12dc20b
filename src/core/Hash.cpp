#include "core/Hash.h"

namespace GameCore {

uint32_t Hash::Hash32(const gamecore::NullableString& text) {
    // Characters are bytes already, and the engine reads up to the first NUL, so a text
    // with an embedded NUL hashes like its part before it.
    return gamecore::engine::GameCore__Hash__Hash32__78(gamecore::ToEngineText(text, "GameCore.Hash.Hash32"));
}

uint32_t Hash::Hash32Of(const char* text) {
    if (text == nullptr) gamecore::Throw<gamecore::NullReferenceError>("GameCore.Hash.Hash32: text is null");
    return gamecore::engine::GameCore__Hash__Hash32__78(text);
}

}  // namespace GameCore
