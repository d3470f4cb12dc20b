#pragma once
// Map geometry records: small engine records with named fields (barrier entries, string
// hashes, curve points, curves, curve references, triangles, regions). One host kind
// serves them all: a record type name, its numeric fields as 32-bit words and a name text.

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "world/Objects.h"

namespace gchost {

struct HostMapRecord final : HostObject {
    GCHOST_OBJECT_KIND("MapRecord")
    std::string type;                         // "GMapCurve", "IndexedBarrierName", ...
    std::map<std::string, uint32_t> fields;   // Single fields as their bits
    std::optional<std::string> name;          // GMapRegionInfo.mName; null when absent
};

}  // namespace gchost
