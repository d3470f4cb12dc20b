#pragma once
// Declares the surface's enumeration-name trait so that facade headers can name their
// enumerations without pulling in the whole surface.

namespace gamecore::surface {
template <typename E>
struct EnumName;
}  // namespace gamecore::surface
