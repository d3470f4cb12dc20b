#pragma once
// GameCore.Hash: the engine's 32-bit id of a text. It gives every message class its kind,
// every activatable class its type id, and the workflow's signals and the names handed to
// the engine their ids.

#include <cstdint>

#include "core/ExposedCommonBase.h"
#include "core/Text.h"

namespace GameCore {

class Hash : public Vornic::ExposedCommonBase {
public:
    GC_CLASS_NAME("GameCore.Hash")
    GC_FACADE_WRAPPERS(Hash, Vornic::ExposedCommonBase)
    ~Hash() override { ReleaseWith(gamecore::engine::GameCore__Hash__77); }

    /// The engine's id of the text's bytes (each character's low 8 bits) up to the first
    /// NUL. A null text is the null-reference error; the engine is then not called.
    static uint32_t Hash32(const gamecore::NullableString& text);
    /// The same for a NUL-terminated text (a class's full name), without copying it.
    static uint32_t Hash32Of(const char* text);
};

}  // namespace GameCore
