// Map geometry records: barrier entries, string hashes and the map's curves, points,
// triangles and regions, each field one engine call.

#include <bit>
#include <cstring>

#include "engine/EngineFunctions.h"
#include "world/MapGeometry.h"
#include "world/World.h"

namespace gchost {

namespace {
HostMapRecord* Record(void* self) { return TheWorld().objects.Get<HostMapRecord>(self); }
// Looks the handle up as a map record first and as a plain word second. For a plain word the field
// name plays no part, since there is only one value.
uint32_t Word(void* self, const char* field) {
    HostMapRecord* r = Record(self);
    if (r == nullptr) {
        // A barrier entry or a hash stored in a record's attribute is a plain word.
        const HostWord* word = TheWorld().objects.Get<HostWord>(self);
        return word ? word->bits : 0;
    }
    // Uses find, so reading a field that was never set returns 0 without creating it.
    auto it = r->fields.find(field);
    return it == r->fields.end() ? 0 : it->second;
}
void SetWord(void* self, const char* field, uint32_t value) {
    // Creates the field or overwrites it. A handle that is neither a record nor a word leaves
    // everything unchanged.
    if (HostMapRecord* r = Record(self)) r->fields[field] = value;
    else if (HostWord* word = TheWorld().objects.Get<HostWord>(self)) word->bits = value;
}
void ReleaseRecord(void* self) {
    // Permanent objects outlive the module's handle to them, so dropping the handle does nothing
    // here.
    if (self != nullptr && TheWorld().objects.IsPermanent(self)) return;
    TheWorld().objects.Release<HostMapRecord>(self);
}
}  // namespace

namespace engine {

void IndexedBarrierName__846(void* self) { ReleaseRecord(self); }
// Signed values pass through the unsigned word unchanged: -1 is stored as 0xFFFFFFFF and the
// getter casts it back to -1.
void IndexedBarrierName__mIndex__847(void* self, int32_t value) { SetWord(self, "mIndex", static_cast<uint32_t>(value)); }
int32_t IndexedBarrierName__mIndex__848(void* self) { return static_cast<int32_t>(Word(self, "mIndex")); }
void GStringHash__849(void* self) { ReleaseRecord(self); }
// Keeps all 32 bits, unlike the curve and triangle setters below, which cut to 16.
void GStringHash__hash__850(void* self, uint32_t value) { SetWord(self, "hash", value); }
uint32_t GStringHash__hash__851(void* self) { return Word(self, "hash"); }
void GMapCurvePoint__841(void* self) { ReleaseRecord(self); }
// Stores the float's bit pattern, not its numeric value: 1.0 is kept as 0x3F800000. A numeric cast
// would lose the fraction and turn 0.5 into 0.
void GMapCurvePoint__mX__842(void* self, float value) { SetWord(self, "mX", std::bit_cast<uint32_t>(value)); }
// Must undo the setter with the same bit cast. A coordinate that was never set has the word 0,
// which is 0.0 as a float.
float GMapCurvePoint__mX__843(void* self) { return std::bit_cast<float>(Word(self, "mX")); }
void GMapCurvePoint__mY__844(void* self, float value) { SetWord(self, "mY", std::bit_cast<uint32_t>(value)); }
float GMapCurvePoint__mY__845(void* self) { return std::bit_cast<float>(Word(self, "mY")); }
void GMapCurve__852(void* self) { ReleaseRecord(self); }
// Only the low 16 bits are kept, so 65537 reads back as 1. The cut is made on writing; the getter
// returns the stored word as it is.
void GMapCurve__mPointStart__853(void* self, uint32_t value) { SetWord(self, "mPointStart", value & 0xFFFFu); }
uint32_t GMapCurve__mPointStart__854(void* self) { return Word(self, "mPointStart"); }
void GMapCurve__mPointCount__855(void* self, uint32_t value) { SetWord(self, "mPointCount", value & 0xFFFFu); }
uint32_t GMapCurve__mPointCount__856(void* self) { return Word(self, "mPointCount"); }
void GMapCurveRef__857(void* self) { ReleaseRecord(self); }
void GMapCurveRef__mCurveIndex__858(void* self, uint32_t value) { SetWord(self, "mCurveIndex", value & 0xFFFFu); }
uint32_t GMapCurveRef__mCurveIndex__859(void* self) { return Word(self, "mCurveIndex"); }
// Flags above bit 15 are dropped on writing.
void GMapCurveRef__mFlags__860(void* self, uint32_t value) { SetWord(self, "mFlags", value & 0xFFFFu); }
uint32_t GMapCurveRef__mFlags__861(void* self) { return Word(self, "mFlags"); }
void GMapTriangle__862(void* self) { ReleaseRecord(self); }
// The three corners are separate fields, each cut to 16 bits by itself, so they can be set in any
// order.
void GMapTriangle__mPoint0__863(void* self, uint32_t value) { SetWord(self, "mPoint0", value & 0xFFFFu); }
uint32_t GMapTriangle__mPoint0__864(void* self) { return Word(self, "mPoint0"); }
void GMapTriangle__mPoint1__865(void* self, uint32_t value) { SetWord(self, "mPoint1", value & 0xFFFFu); }
uint32_t GMapTriangle__mPoint1__866(void* self) { return Word(self, "mPoint1"); }
void GMapTriangle__mPoint2__867(void* self, uint32_t value) { SetWord(self, "mPoint2", value & 0xFFFFu); }
uint32_t GMapTriangle__mPoint2__868(void* self) { return Word(self, "mPoint2"); }
void GMapRegionInfo__869(void* self) { ReleaseRecord(self); }
void GMapRegionInfo__mName__870(void* self, const char* value) {
    if (HostMapRecord* r = Record(self)) {
        // Null removes the name, and the getter then returns null. An empty string is kept as a
        // name, so the two cases stay distinct.
        if (value == nullptr) r->name.reset();
        else r->name = std::string(value);
    }
}
const char* GMapRegionInfo__mName__871(void* self) {
    HostMapRecord* r = Record(self);
    // The pointer leads into the record's own string, so it holds only until the name is set again
    // or removed.
    return r && r->name ? r->name->c_str() : nullptr;
}
void GMapRegionInfo__mCurveStart__872(void* self, uint32_t value) { SetWord(self, "mCurveStart", value & 0xFFFFu); }
uint32_t GMapRegionInfo__mCurveStart__873(void* self) { return Word(self, "mCurveStart"); }
// The 16-bit cut applies to counts too: 65535 is the largest that survives, and 65536 reads back
// as 0.
void GMapRegionInfo__mCurveCount__874(void* self, uint32_t value) { SetWord(self, "mCurveCount", value & 0xFFFFu); }
uint32_t GMapRegionInfo__mCurveCount__875(void* self) { return Word(self, "mCurveCount"); }
void GMapRegionInfo__mTriangleStart__876(void* self, uint32_t value) { SetWord(self, "mTriangleStart", value & 0xFFFFu); }
uint32_t GMapRegionInfo__mTriangleStart__877(void* self) { return Word(self, "mTriangleStart"); }
// Stored independently of the start field, so setting one leaves the other as it was.
void GMapRegionInfo__mTriangleCount__878(void* self, uint32_t value) { SetWord(self, "mTriangleCount", value & 0xFFFFu); }
uint32_t GMapRegionInfo__mTriangleCount__879(void* self) { return Word(self, "mTriangleCount"); }

}  // namespace engine
}  // namespace gchost
