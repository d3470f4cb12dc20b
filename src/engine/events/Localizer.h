#pragma once
// Localisation: the engine's localizer, answering the text of a string key or of a 32-bit
// localisation hash from the module's static initialisation on, and the facade of a hash
// stored in an engine record (an attribute's storage). Both are unowned.

#include <cstdint>
#include <memory>
#include <string>

#include "core/ExposedCommonBase.h"
#include "core/Format.h"
#include "core/Trace.h"
#include "engine/world/Facade.h"

namespace GameCore {

class Localizer : public Vornic::ExposedCommonBase {
public:
    GC_CLASS_NAME("GameCore.Localizer")
    GC_FACADE_WRAPPERS(Localizer, Vornic::ExposedCommonBase)
    GC_FACADE_RELEASE(Localizer, GameCore__Localizer__251)

    /// The engine's text for the key, copied; null when the engine gives none.
    static gamecore::NullableString GetLocalizedString(gamecore::NullableString key) {
        return gamecore::Forward<gamecore::NullableString>(gamecore::engine::GameCore__Localizer__GetLocalizedString__252, key);
    }
    /// The engine's text for the hash, copied; null when the engine gives none.
    static gamecore::NullableString GetLocalizedString(uint32_t hash) {
        return gamecore::Forward<gamecore::NullableString>(gamecore::engine::GameCore__Localizer__GetLocalizedString__253, hash);
    }
};

class LocalizationHash : public Vornic::ExposedCommonBase {
public:
    GC_CLASS_NAME("GameCore.LocalizationHash")
    GC_FACADE_WRAPPERS(LocalizationHash, Vornic::ExposedCommonBase)
    GC_FACADE_RELEASE(LocalizationHash, GameCore__LocalizationHash__317)

    GC_FACADE_FIELD(uint32_t, Hash, GameCore__LocalizationHash__Hash__319, GameCore__LocalizationHash__Hash__318)
};

}  // namespace GameCore

namespace gamecore {

/// Composite formatting that never fails, for text that comes from the engine: a
/// placeholder that is malformed or names no argument stays as written (and the text is
/// traced once); the other placeholders are filled.
std::string FormatLeniently(std::string_view text, const FormatArg* args, size_t count);

/// Formats a localised text from the engine; a null text is the empty text.
template <typename... Args>
std::string FormatLocalized(const NullableString& text, const Args&... args) {
    if (!text) return std::string();
    const FormatArg list[] = {FormatArg(args)..., FormatArg(nullptr)};
    return FormatLeniently(*text, list, sizeof...(Args));
}

}  // namespace gamecore
