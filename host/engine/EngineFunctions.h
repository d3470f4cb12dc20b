#pragma once
// The host's side of every engine function, declared from the one engine-function list.
// Each facade family implements its functions in a file of its own in this folder.

#include <cstdint>

namespace gchost::engine {
#define GC_ENGINE_FUNCTION(number, cls, member, ret, params) ret cls##__##member##__##number params;
#define GC_ENGINE_RELEASE(number, cls) void cls##__##number(void* self);
#include "gamecore/engine_functions.def"
}  // namespace gchost::engine
