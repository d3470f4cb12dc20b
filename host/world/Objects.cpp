#include "world/Objects.h"

namespace gchost {

size_t Objects::Live(std::string_view kind) const {
    size_t n = 0;
    for (const auto& [pointer, object] : live_) n += kind == object->Kind();
    return n;
}

void Objects::Clear() {
    live_.clear();
    made_.clear();
    released_.clear();
    permanent_.clear();
    badReleases_ = 0;
}

}  // namespace gchost
