#pragma once
// Text: one byte per character (the character's low 8 bits), so text crosses to and from
// the engine byte for byte. Where a null text and an empty one differ, NullableString
// carries the difference.

#include <optional>
#include <string>

#include "core/Errors.h"

namespace gamecore {

using NullableString = std::optional<std::string>;

/// Text from the engine: a null pointer gives a null text; otherwise the bytes up to the
/// first NUL are copied (the buffer stays the engine's).
inline NullableString FromEngineText(const char* text) {
    if (text == nullptr) return std::nullopt;
    return std::string(text);
}

/// Text from the engine where a null pointer reads as the empty text.
inline std::string FromEngineTextOrEmpty(const char* text) { return text ? std::string(text) : std::string(); }

/// Text to the engine: a NUL-terminated buffer valid for the call; null text is the
/// null-reference error, raised before the engine is called.
inline const char* ToEngineText(const NullableString& text, const char* what) {
    if (!text) Throw<NullReferenceError>("{0}: text is null", what);
    return text->c_str();
}

}  // namespace gamecore
