// Packets, arbitration records, time spans, event descriptions, accolades, result-line
// details and callbacks: every one is a record of the packet store (world/PacketStore.h).

#include "engine/EngineFunctions.h"
#include "world/PacketStore.h"
#include "world/World.h"

namespace gchost::engine {

using namespace gchost::packetstore;

namespace {
/// A live standings packet the module makes: an event makes the one it keeps for every request
/// of its standings as the module builds it, after readying its engine-side event with it.
void* MakeLivePacket(const char* className) {
    // The flag is set before the record is made, and it stays set if the same event makes another
    // packet. With no event being built only the record is made.
    if (HostInternalEvent* building = TheWorld().gameplay.building) building->livePacket = true;
    // The class name is the caller's: the plain, route, pursuit, team escape and null live packets
    // come through here, while the lines for their entrants use MakeRecord directly and leave the
    // event's flag alone.
    return MakeRecord(className);
}
}  // namespace

// Each release passes its own function's name along with the record. The compiler does not check
// that text, so it has to be changed by hand if a function is renamed or its line is copied for a
// new class.
void GameCore__Arbitration__Packet__485(void* self) { ReleaseRecord(self, "GameCore__Arbitration__Packet__485"); }
// A field is chosen by its name as text, and the type of the value comes from the parameter.
// Changing a parameter's type therefore changes what is handed to the store, even though the call
// itself looks the same.
void GameCore__Arbitration__Packet__EventDurationInMilliseconds__486(void* self, uint32_t value) { SetField(self, "EventDurationInMilliseconds", value); }
void GameCore__Arbitration__Packet__FinishReason__487(void* self, int32_t value) { SetField(self, "FinishReason", value); }
// Persona ids are 64 bits wide here and in the live and arbitrated entrant records. A 32-bit
// parameter would cut off any id above 4,294,967,295.
void GameCore__Arbitration__Packet__PersonaId__488(void* self, int64_t value) { SetField(self, "PersonaId", value); }
void GameCore__Arbitration__Packet__Rank__489(void* self, uint32_t value) { SetField(self, "Rank", value); }
void GameCore__Arbitration__PursuitPacket__490(void* self) { ReleaseRecord(self, "GameCore__Arbitration__PursuitPacket__490"); }
// The record's class is given as dotted text, separate from the function's name. Pursuit, route
// and team escape records have makers in this group; the plain arbitration packet has only a
// release and setters for the values common to a result.
void* GameCore__Arbitration__PursuitPacket__PursuitPacket__491() { return MakeRecord("GameCore.Arbitration.PursuitPacket"); }
// The arbitration records are write-only through these functions: the module fills them in and has
// no getter here to read a value back. The interop records further down mostly have both.
void GameCore__Arbitration__PursuitPacket__TopSpeed__492(void* self, float value) { SetField(self, "TopSpeed", value); }
void GameCore__Arbitration__PursuitPacket__Heat__493(void* self, float value) { SetField(self, "Heat", value); }
// The pursuit counts are separate fields and none is worked out from another: disabling or ramming
// a police car does not change the deployed count unless the module sets that too.
void GameCore__Arbitration__PursuitPacket__CopsDeployed__494(void* self, int32_t value) { SetField(self, "CopsDeployed", value); }
void GameCore__Arbitration__PursuitPacket__CopsDisabled__495(void* self, int32_t value) { SetField(self, "CopsDisabled", value); }
void GameCore__Arbitration__PursuitPacket__CopsRammed__496(void* self, int32_t value) { SetField(self, "CopsRammed", value); }
void GameCore__Arbitration__PursuitPacket__CostToState__497(void* self, int32_t value) { SetField(self, "CostToState", value); }
void GameCore__Arbitration__PursuitPacket__Infractions__498(void* self, int32_t value) { SetField(self, "Infractions", value); }
void GameCore__Arbitration__PursuitPacket__RoadBlocksDodged__499(void* self, int32_t value) { SetField(self, "RoadBlocksDodged", value); }
void GameCore__Arbitration__PursuitPacket__SpikeStripsDodged__500(void* self, int32_t value) { SetField(self, "SpikeStripsDodged", value); }
// The same field name appears in the route and team escape records. Each call touches only the
// record given as self, so the equal names do not clash.
void GameCore__Arbitration__PursuitPacket__LongestJumpDuration__501(void* self, float value) { SetField(self, "LongestJumpDuration", value); }
void GameCore__Arbitration__RoutePacket__502(void* self) { ReleaseRecord(self, "GameCore__Arbitration__RoutePacket__502"); }
void* GameCore__Arbitration__RoutePacket__RoutePacket__503() { return MakeRecord("GameCore.Arbitration.RoutePacket"); }
void GameCore__Arbitration__RoutePacket__TopSpeed__504(void* self, float value) { SetField(self, "TopSpeed", value); }
// A float, unlike the event duration above, which is an unsigned whole number. A float holds every
// whole millisecond up to 16,777,216, about 4 hours 39 minutes, which is ample for a lap; beyond
// that neighboring values begin to merge.
void GameCore__Arbitration__RoutePacket__BestLapDurationInMilliseconds__505(void* self, float value) { SetField(self, "BestLapDurationInMilliseconds", value); }
// The value is passed on as given, with no clamping, so keeping the fraction in its range is up to
// the module.
void GameCore__Arbitration__RoutePacket__FractionCompleted__506(void* self, float value) { SetField(self, "FractionCompleted", value); }
void GameCore__Arbitration__RoutePacket__LongestJumpDuration__507(void* self, float value) { SetField(self, "LongestJumpDuration", value); }
void GameCore__Arbitration__RoutePacket__NumberOfCollisions__508(void* self, int32_t value) { SetField(self, "NumberOfCollisions", value); }
// Passed as a 32-bit number through SetField and not through SetFlag, so the value keeps its width
// and is not handled as a yes or no at this point.
void GameCore__Arbitration__RoutePacket__PerfectStart__509(void* self, uint32_t value) { SetField(self, "PerfectStart", value); }
void GameCore__Arbitration__TeamEscapePacket__510(void* self) { ReleaseRecord(self, "GameCore__Arbitration__TeamEscapePacket__510"); }
void* GameCore__Arbitration__TeamEscapePacket__TeamEscapePacket__511() { return MakeRecord("GameCore.Arbitration.TeamEscapePacket"); }
void GameCore__Arbitration__TeamEscapePacket__TopSpeed__512(void* self, float value) { SetField(self, "TopSpeed", value); }
void GameCore__Arbitration__TeamEscapePacket__FractionCompleted__513(void* self, float value) { SetField(self, "FractionCompleted", value); }
void GameCore__Arbitration__TeamEscapePacket__LongestJumpDuration__514(void* self, float value) { SetField(self, "LongestJumpDuration", value); }
void GameCore__Arbitration__TeamEscapePacket__NumberOfCollisions__515(void* self, int32_t value) { SetField(self, "NumberOfCollisions", value); }
void GameCore__Arbitration__TeamEscapePacket__PerfectStart__516(void* self, uint32_t value) { SetField(self, "PerfectStart", value); }
// Strikes is the one field here that the route record does not have; the other team escape setters
// match route setters by name and type.
void GameCore__Arbitration__TeamEscapePacket__Strikes__517(void* self, int32_t value) { SetField(self, "Strikes", value); }
// A release for a record known only by its general interface: it has no maker or fields of its own
// and passes whatever record self names to the same ReleaseRecord as the specific classes.
void Interop__ISerializable___ISerializable__541(void* self) { ReleaseRecord(self, "Interop__ISerializable___ISerializable__541"); }
// Time spans are made here when the module wants one of its own. The spans inside packets are
// reached through HeldPart with this same class name, and the functions below serve both.
void* Interop__TimeSpan__TimeSpan__542() { return MakeRecord("Interop.TimeSpan"); }
void Interop__TimeSpan___TimeSpan__543(void* self) { ReleaseRecord(self, "Interop__TimeSpan___TimeSpan__543"); }
// A reset is not a release: the module goes on using the same pointer afterwards. Releasing here
// instead would leave it with a dead record.
void Interop__TimeSpan__Reset__544(void* self) { ResetRecord(self); }
// The parts of a span are independent fields with no carrying between them: 90 passed as seconds
// is handed on as 90, not as one minute and thirty seconds.
void Interop__TimeSpan__Milliseconds__545(void* self, int32_t value) { SetField(self, "Milliseconds", value); }
int32_t Interop__TimeSpan__Milliseconds__546(void* self) { return GetField<int32_t>(self, "Milliseconds"); }
void Interop__TimeSpan__Seconds__547(void* self, int32_t value) { SetField(self, "Seconds", value); }
int32_t Interop__TimeSpan__Seconds__548(void* self) { return GetField<int32_t>(self, "Seconds"); }
void Interop__TimeSpan__Minutes__549(void* self, int32_t value) { SetField(self, "Minutes", value); }
int32_t Interop__TimeSpan__Minutes__550(void* self) { return GetField<int32_t>(self, "Minutes"); }
void Interop__TimeSpan__Hours__551(void* self, int32_t value) { SetField(self, "Hours", value); }
int32_t Interop__TimeSpan__Hours__552(void* self) { return GetField<int32_t>(self, "Hours"); }
// Not derived from the smaller parts by these functions: setting 2 minutes and 5 seconds does not
// itself write 125 here. The module has to set the total as well when it is wanted. It is a
// double, the only one among these fields.
void Interop__TimeSpan__TotalSeconds__553(void* self, double value) { SetField(self, "TotalSeconds", value); }
double Interop__TimeSpan__TotalSeconds__554(void* self) { return GetField<double>(self, "TotalSeconds"); }
void* Interop__EventInfo__EventInfo__555() { return MakeRecord("Interop.EventInfo"); }
void Interop__EventInfo___EventInfo__556(void* self) { ReleaseRecord(self, "Interop__EventInfo___EventInfo__556"); }
// Texts go through SetText and not SetField. No function here reads a text back, so the event
// description's id, names and icon are write-only for the module.
void Interop__EventInfo__SetEventId__557(void* self, const char* text) { SetText(self, "EventId", text); }
void Interop__EventInfo__SetCourseName__558(void* self, const char* text) { SetText(self, "CourseName", text); }
void Interop__EventInfo__SetGameModeName__559(void* self, const char* text) { SetText(self, "GameModeName", text); }
void Interop__EventInfo__SetCourseMap__560(void* self, const char* text) { SetText(self, "CourseMap", text); }
void Interop__EventInfo__SetCondition__561(void* self, const char* text) { SetText(self, "Condition", text); }
void Interop__EventInfo__SetGameModeIcon__562(void* self, const char* text) { SetText(self, "GameModeIcon", text); }
// The time limit is handed over as finished text and not as a number or a time span, so any
// formatting has to be done before this call.
void Interop__EventInfo__SetTimeLimit__563(void* self, const char* text) { SetText(self, "TimeLimit", text); }
// The game mode appears three times in this record, as a number here and as a name and an icon
// above. Nothing ties them together, so the module must keep them in agreement.
void Interop__EventInfo__GameModeId__564(void* self, int32_t value) { SetField(self, "GameModeId", value); }
int32_t Interop__EventInfo__GameModeId__565(void* self) { return GetField<int32_t>(self, "GameModeId"); }
void Interop__EventInfo__Laps__566(void* self, int32_t value) { SetField(self, "Laps", value); }
int32_t Interop__EventInfo__Laps__567(void* self) { return GetField<int32_t>(self, "Laps"); }
void Interop__EventInfo__Length__568(void* self, int32_t value) { SetField(self, "Length", value); }
int32_t Interop__EventInfo__Length__569(void* self) { return GetField<int32_t>(self, "Length"); }
// A whole number, while the heat of a vehicle or a pursuit result is a float. Copying one into the
// other needs a deliberate conversion.
void Interop__EventInfo__ZoneHeat__570(void* self, int32_t value) { SetField(self, "ZoneHeat", value); }
int32_t Interop__EventInfo__ZoneHeat__571(void* self) { return GetField<int32_t>(self, "ZoneHeat"); }
void Interop__EventInfo__MaxPlayers__572(void* self, int32_t value) { SetField(self, "MaxPlayers", value); }
int32_t Interop__EventInfo__MaxPlayers__573(void* self) { return GetField<int32_t>(self, "MaxPlayers"); }
// The yes-or-no fields of this record arrive as a 32-bit word and go through SetFlag, while the
// getter asks for a single byte. SetField would be handed an int32_t instead, a different type
// from the one the getter reads.
void Interop__EventInfo__SinglePlayer__574(void* self, int32_t word) { SetFlag(self, "SinglePlayer", word); }
uint8_t Interop__EventInfo__SinglePlayer__575(void* self) { return GetField<uint8_t>(self, "SinglePlayer"); }
void Interop__EventInfo__MultiPlayer__576(void* self, int32_t word) { SetFlag(self, "MultiPlayer", word); }
uint8_t Interop__EventInfo__MultiPlayer__577(void* self) { return GetField<uint8_t>(self, "MultiPlayer"); }
void Interop__EventInfo__PrivateMultiPlayer__578(void* self, int32_t word) { SetFlag(self, "PrivateMultiPlayer", word); }
uint8_t Interop__EventInfo__PrivateMultiPlayer__579(void* self) { return GetField<uint8_t>(self, "PrivateMultiPlayer"); }
// The lower and upper tier are set separately and are not compared, so a minimum above the maximum
// is passed on as it is.
void Interop__EventInfo__MinTier__580(void* self, int32_t value) { SetField(self, "MinTier", value); }
int32_t Interop__EventInfo__MinTier__581(void* self) { return GetField<int32_t>(self, "MinTier"); }
void Interop__EventInfo__MaxTier__582(void* self, int32_t value) { SetField(self, "MaxTier", value); }
int32_t Interop__EventInfo__MaxTier__583(void* self) { return GetField<int32_t>(self, "MaxTier"); }
void Interop__EventInfo__MinLevel__584(void* self, int32_t value) { SetField(self, "MinLevel", value); }
int32_t Interop__EventInfo__MinLevel__585(void* self) { return GetField<int32_t>(self, "MinLevel"); }
void Interop__EventInfo__MinHeatLevel__586(void* self, int32_t value) { SetField(self, "MinHeatLevel", value); }
int32_t Interop__EventInfo__MinHeatLevel__587(void* self) { return GetField<int32_t>(self, "MinHeatLevel"); }
void Interop__EventInfo__BustLimit__588(void* self, int32_t value) { SetField(self, "BustLimit", value); }
int32_t Interop__EventInfo__BustLimit__589(void* self) { return GetField<int32_t>(self, "BustLimit"); }
// The entrant's common fields sit in this class, and the route, pursuit and team escape entrants
// below add only their own. The setters name just a field and not a class, so the same function
// can be given any of those records.
void* Interop__EntrantLivePacket__EntrantLivePacket__590() { return MakeRecord("Interop.EntrantLivePacket"); }
void Interop__EntrantLivePacket___EntrantLivePacket__591(void* self) { ReleaseRecord(self, "Interop__EntrantLivePacket___EntrantLivePacket__591"); }
void Interop__EntrantLivePacket__SetPersonaName__592(void* self, const char* text) { SetText(self, "PersonaName", text); }
void Interop__EntrantLivePacket__PersonaId__593(void* self, int64_t value) { SetField(self, "PersonaId", value); }
int64_t Interop__EntrantLivePacket__PersonaId__594(void* self) { return GetField<int64_t>(self, "PersonaId"); }
void Interop__EntrantLivePacket__Rank__595(void* self, uint32_t value) { SetField(self, "Rank", value); }
uint32_t Interop__EntrantLivePacket__Rank__596(void* self) { return GetField<uint32_t>(self, "Rank"); }
void Interop__EntrantLivePacket__FinishReason__597(void* self, int32_t value) { SetField(self, "FinishReason", value); }
int32_t Interop__EntrantLivePacket__FinishReason__598(void* self) { return GetField<int32_t>(self, "FinishReason"); }
void Interop__EntrantLivePacket__IsLocal__599(void* self, int32_t word) { SetFlag(self, "IsLocal", word); }
// Read back as a 32-bit number, whereas the arbitrated entrant's field of the same name is read as
// one byte. The widths are part of each function's signature, so the two getters should not be
// made alike.
int32_t Interop__EntrantLivePacket__IsLocal__600(void* self) { return GetField<int32_t>(self, "IsLocal"); }
// Goes through MakeLivePacket so that the event being built is marked as having its standings
// packet. Using MakeRecord here would give the same kind of record but leave that mark unset.
void* Interop__LivePacket__LivePacket__601() { return MakeLivePacket("Interop.LivePacket"); }
void Interop__LivePacket___LivePacket__602(void* self) { ReleaseRecord(self, "Interop__LivePacket___LivePacket__602"); }
void Interop__LivePacket__Reset__603(void* self) { ResetRecord(self); }
void* Interop__RouteEntrantLivePacket__RouteEntrantLivePacket__604() { return MakeRecord("Interop.RouteEntrantLivePacket"); }
void Interop__RouteEntrantLivePacket___RouteEntrantLivePacket__605(void* self) { ReleaseRecord(self, "Interop__RouteEntrantLivePacket___RouteEntrantLivePacket__605"); }
// The span belongs to the entrant's record and is named by the part name. The best lap and the
// current lap are two parts of the same class, so filling one does not touch the other.
void* Interop__RouteEntrantLivePacket__GetBestLapTime__606(void* self) { return HeldPart(self, "BestLapTime", "Interop.TimeSpan"); }
void* Interop__RouteEntrantLivePacket__GetLapTime__607(void* self) { return HeldPart(self, "LapTime", "Interop.TimeSpan"); }
// Handed on as the module gives it; neither the scale nor the limits are fixed here.
void Interop__RouteEntrantLivePacket__Percentage__608(void* self, float value) { SetField(self, "Percentage", value); }
float Interop__RouteEntrantLivePacket__Percentage__609(void* self) { return GetField<float>(self, "Percentage"); }
void Interop__RouteEntrantLivePacket__Lap__610(void* self, int32_t value) { SetField(self, "Lap", value); }
int32_t Interop__RouteEntrantLivePacket__Lap__611(void* self) { return GetField<int32_t>(self, "Lap"); }
void* Interop__RouteLivePacket__RouteLivePacket__612() { return MakeLivePacket("Interop.RouteLivePacket"); }
void Interop__RouteLivePacket___RouteLivePacket__613(void* self) { ReleaseRecord(self, "Interop__RouteLivePacket___RouteLivePacket__613"); }
void Interop__RouteLivePacket__Reset__614(void* self) { ResetRecord(self); }
// Adds an entrant line to the packet and returns it for the module to fill. The line's class must
// suit the packet: route packets get route entrants, and the pursuit, team escape and null packets
// get their own kinds.
void* Interop__RouteLivePacket__CreateEntrantLivePacket__615(void* self) { return AppendLine(self, "Interop.RouteEntrantLivePacket"); }
// The number of laps belongs to the whole packet, while the lap a driver is on belongs to that
// driver's line, set by the entrant's Lap function above.
void Interop__RouteLivePacket__NumLaps__616(void* self, int32_t value) { SetField(self, "NumLaps", value); }
int32_t Interop__RouteLivePacket__NumLaps__617(void* self) { return GetField<int32_t>(self, "NumLaps"); }
void* Interop__PursuitEntrantLivePacket__PursuitEntrantLivePacket__618() { return MakeRecord("Interop.PursuitEntrantLivePacket"); }
void Interop__PursuitEntrantLivePacket___PursuitEntrantLivePacket__619(void* self) { ReleaseRecord(self, "Interop__PursuitEntrantLivePacket___PursuitEntrantLivePacket__619"); }
void Interop__PursuitEntrantLivePacket__CopsDisabled__620(void* self, int32_t value) { SetField(self, "CopsDisabled", value); }
int32_t Interop__PursuitEntrantLivePacket__CopsDisabled__621(void* self) { return GetField<int32_t>(self, "CopsDisabled"); }
// Counted apart from the disabled police cars above; no sum is made here, so whether one count
// includes the other depends on what the module passes.
void Interop__PursuitEntrantLivePacket__RhinosDisabled__622(void* self, int32_t value) { SetField(self, "RhinosDisabled", value); }
int32_t Interop__PursuitEntrantLivePacket__RhinosDisabled__623(void* self) { return GetField<int32_t>(self, "RhinosDisabled"); }
void* Interop__PursuitLivePacket__PursuitLivePacket__624() { return MakeLivePacket("Interop.PursuitLivePacket"); }
void Interop__PursuitLivePacket___PursuitLivePacket__625(void* self) { ReleaseRecord(self, "Interop__PursuitLivePacket___PursuitLivePacket__625"); }
void Interop__PursuitLivePacket__Reset__626(void* self) { ResetRecord(self); }
void* Interop__PursuitLivePacket__CreateEntrantLivePacket__627(void* self) { return AppendLine(self, "Interop.PursuitEntrantLivePacket"); }
void* Interop__TeamEscapeEntrantLivePacket__TeamEscapeEntrantLivePacket__628() { return MakeRecord("Interop.TeamEscapeEntrantLivePacket"); }
void Interop__TeamEscapeEntrantLivePacket___TeamEscapeEntrantLivePacket__629(void* self) { ReleaseRecord(self, "Interop__TeamEscapeEntrantLivePacket___TeamEscapeEntrantLivePacket__629"); }
// The text and the number of the distance are two fields. Setting one does not refresh the other,
// so the module has to send both whenever the distance changes.
void Interop__TeamEscapeEntrantLivePacket__SetDistanceToFinishString__630(void* self, const char* text) { SetText(self, "DistanceToFinishString", text); }
void Interop__TeamEscapeEntrantLivePacket__DistanceToFinish__631(void* self, float value) { SetField(self, "DistanceToFinish", value); }
float Interop__TeamEscapeEntrantLivePacket__DistanceToFinish__632(void* self) { return GetField<float>(self, "DistanceToFinish"); }
void* Interop__TeamEscapeLivePacket__TeamEscapeLivePacket__633() { return MakeLivePacket("Interop.TeamEscapeLivePacket"); }
void Interop__TeamEscapeLivePacket___TeamEscapeLivePacket__634(void* self) { ReleaseRecord(self, "Interop__TeamEscapeLivePacket___TeamEscapeLivePacket__634"); }
void Interop__TeamEscapeLivePacket__Reset__635(void* self) { ResetRecord(self); }
void* Interop__TeamEscapeLivePacket__CreateEntrantLivePacket__636(void* self) { return AppendLine(self, "Interop.TeamEscapeEntrantLivePacket"); }
// The timer is a span held by the packet, not by an entrant line, so all the entrants share it.
// The module fills it through the time span functions above.
void* Interop__TeamEscapeLivePacket__GetEventTimer__637(void* self) { return HeldPart(self, "EventTimer", "Interop.TimeSpan"); }
void Interop__TeamEscapeLivePacket__NumBusts__638(void* self, int32_t value) { SetField(self, "NumBusts", value); }
int32_t Interop__TeamEscapeLivePacket__NumBusts__639(void* self) { return GetField<int32_t>(self, "NumBusts"); }
void Interop__TeamEscapeLivePacket__MaxStrikes__640(void* self, int32_t value) { SetField(self, "MaxStrikes", value); }
int32_t Interop__TeamEscapeLivePacket__MaxStrikes__641(void* self) { return GetField<int32_t>(self, "MaxStrikes"); }
// Already a single byte in the call, so it goes through SetField and needs no SetFlag; the getter
// reads the same one-byte type.
void Interop__TeamEscapeLivePacket__IsTimerUrgent__642(void* self, uint8_t value) { SetField(self, "IsTimerUrgent", value); }
uint8_t Interop__TeamEscapeLivePacket__IsTimerUrgent__643(void* self) { return GetField<uint8_t>(self, "IsTimerUrgent"); }
void* Interop__NullEntrantLivePacket__NullEntrantLivePacket__644() { return MakeRecord("Interop.NullEntrantLivePacket"); }
void Interop__NullEntrantLivePacket___NullEntrantLivePacket__645(void* self) { ReleaseRecord(self, "Interop__NullEntrantLivePacket___NullEntrantLivePacket__645"); }
void* Interop__NullLivePacket__NullLivePacket__646() { return MakeLivePacket("Interop.NullLivePacket"); }
void Interop__NullLivePacket___NullLivePacket__647(void* self) { ReleaseRecord(self, "Interop__NullLivePacket___NullLivePacket__647"); }
void Interop__NullLivePacket__Reset__648(void* self) { ResetRecord(self); }
// The null packet follows the same pattern as the others, with a mark on the event, a reset and
// lines of its own kind, so the module can drive it in the same way. Its lines have no fields of
// their own here.
void* Interop__NullLivePacket__CreateEntrantLivePacket__649(void* self) { return AppendLine(self, "Interop.NullEntrantLivePacket"); }
void* Interop__RewardPart__RewardPart__650() { return MakeRecord("Interop.RewardPart"); }
void Interop__RewardPart___RewardPart__651(void* self) { ReleaseRecord(self, "Interop__RewardPart___RewardPart__651"); }
// Name, type and category are all texts and only the value is a number, so a reward part can be
// told apart only by text.
void Interop__RewardPart__SetName__652(void* self, const char* text) { SetText(self, "Name", text); }
void Interop__RewardPart__SetType__653(void* self, const char* text) { SetText(self, "Type", text); }
void Interop__RewardPart__SetCategory__654(void* self, const char* text) { SetText(self, "Category", text); }
void Interop__RewardPart__Value__655(void* self, int32_t value) { SetField(self, "Value", value); }
int32_t Interop__RewardPart__Value__656(void* self) { return GetField<int32_t>(self, "Value"); }
void* Interop__Accolades__Accolades__657() { return MakeRecord("Interop.Accolades"); }
void Interop__Accolades___Accolades__658(void* self) { ReleaseRecord(self, "Interop__Accolades___Accolades__658"); }
void Interop__Accolades__SetLuckyDrawCardSet__659(void* self, const char* text) { SetText(self, "LuckyDrawCardSet", text); }
// Takes a part the module has already made, where the Create functions make a line and return it.
// Nothing is returned here to be filled in later, so the part should be complete before it is
// added.
void Interop__Accolades__AddRewardParts__660(void* self, void* part) { AppendCopy(self, part); }
void Interop__Accolades__Reputation__661(void* self, int32_t value) { SetField(self, "Reputation", value); }
int32_t Interop__Accolades__Reputation__662(void* self) { return GetField<int32_t>(self, "Reputation"); }
void Interop__Accolades__Tokens__663(void* self, int32_t value) { SetField(self, "Tokens", value); }
int32_t Interop__Accolades__Tokens__664(void* self) { return GetField<int32_t>(self, "Tokens"); }
// The original amounts are separate from the final ones, and no difference is worked out here. A
// reputation of 150 with an original of 100 is simply two numbers; a bonus of 50 is for the reader
// to derive.
void Interop__Accolades__OriginalReputation__665(void* self, int32_t value) { SetField(self, "OriginalReputation", value); }
int32_t Interop__Accolades__OriginalReputation__666(void* self) { return GetField<int32_t>(self, "OriginalReputation"); }
void Interop__Accolades__OriginalTokens__667(void* self, int32_t value) { SetField(self, "OriginalTokens", value); }
int32_t Interop__Accolades__OriginalTokens__668(void* self) { return GetField<int32_t>(self, "OriginalTokens"); }
// The level-up and lucky box marks come in as single bytes and go through SetField, unlike the
// flags of the event description, which come in as words.
void Interop__Accolades__HasLeveledUp__669(void* self, uint8_t value) { SetField(self, "HasLeveledUp", value); }
uint8_t Interop__Accolades__HasLeveledUp__670(void* self) { return GetField<uint8_t>(self, "HasLeveledUp"); }
void Interop__Accolades__LuckyDrawCardCount__671(void* self, int32_t value) { SetField(self, "LuckyDrawCardCount", value); }
int32_t Interop__Accolades__LuckyDrawCardCount__672(void* self) { return GetField<int32_t>(self, "LuckyDrawCardCount"); }
// The number of draws and the number of cards are two fields whose names differ by one word, so
// check the text when copying these lines: a mix-up compiles without complaint.
void Interop__Accolades__LuckyDrawDrawCount__673(void* self, int32_t value) { SetField(self, "LuckyDrawDrawCount", value); }
int32_t Interop__Accolades__LuckyDrawDrawCount__674(void* self) { return GetField<int32_t>(self, "LuckyDrawDrawCount"); }
void Interop__Accolades__LuckyBoxWon__675(void* self, uint8_t value) { SetField(self, "LuckyBoxWon", value); }
uint8_t Interop__Accolades__LuckyBoxWon__676(void* self) { return GetField<uint8_t>(self, "LuckyBoxWon"); }
void* Interop__TimingOutPacket__TimingOutPacket__677() { return MakeRecord("Interop.TimingOutPacket"); }
void Interop__TimingOutPacket___TimingOutPacket__678(void* self) { ReleaseRecord(self, "Interop__TimingOutPacket___TimingOutPacket__678"); }
// This packet carries one thing, the time left, and it is a span held by the record. There is no
// setter for it: the module asks for the span and writes its fields.
void* Interop__TimingOutPacket__GetTimeLeft__679(void* self) { return HeldPart(self, "TimeLeft", "Interop.TimeSpan"); }
void* Interop__PowerupUsage__PowerupUsage__680() { return MakeRecord("Interop.PowerupUsage"); }
void Interop__PowerupUsage___PowerupUsage__681(void* self) { ReleaseRecord(self, "Interop__PowerupUsage___PowerupUsage__681"); }
void Interop__PowerupUsage__SetIcon__682(void* self, const char* text) { SetText(self, "Icon", text); }
// The key is signed, so an unsigned 32-bit key of 0x80000000 or more would show as a negative
// number, though its bits are unchanged.
void Interop__PowerupUsage__Key__683(void* self, int32_t value) { SetField(self, "Key", value); }
int32_t Interop__PowerupUsage__Key__684(void* self) { return GetField<int32_t>(self, "Key"); }
void Interop__PowerupUsage__Count__685(void* self, int32_t value) { SetField(self, "Count", value); }
int32_t Interop__PowerupUsage__Count__686(void* self) { return GetField<int32_t>(self, "Count"); }
void* Interop__PerformanceInfo__PerformanceInfo__687() { return MakeRecord("Interop.PerformanceInfo"); }
void Interop__PerformanceInfo___PerformanceInfo__688(void* self) { ReleaseRecord(self, "Interop__PerformanceInfo___PerformanceInfo__688"); }
// Percentage and rating describe the same performance in two ways and are set separately; neither
// is computed from the other here.
void Interop__PerformanceInfo__Percentage__689(void* self, float value) { SetField(self, "Percentage", value); }
float Interop__PerformanceInfo__Percentage__690(void* self) { return GetField<float>(self, "Percentage"); }
void Interop__PerformanceInfo__Rating__691(void* self, int32_t value) { SetField(self, "Rating", value); }
int32_t Interop__PerformanceInfo__Rating__692(void* self) { return GetField<int32_t>(self, "Rating"); }
void* Interop__VehicleDurability__VehicleDurability__693() { return MakeRecord("Interop.VehicleDurability"); }
void Interop__VehicleDurability___VehicleDurability__694(void* self) { ReleaseRecord(self, "Interop__VehicleDurability___VehicleDurability__694"); }
// The field names of this class begin with a small letter, unlike those of the other records. The
// setter and getter of a pair must keep the same spelling, as they meet only through that text.
void Interop__VehicleDurability__SetinfoMsg__695(void* self, const char* text) { SetText(self, "infoMsg", text); }
void Interop__VehicleDurability__durability__696(void* self, float value) { SetField(self, "durability", value); }
float Interop__VehicleDurability__durability__697(void* self) { return GetField<float>(self, "durability"); }
void Interop__VehicleDurability__state__698(void* self, int32_t value) { SetField(self, "state", value); }
int32_t Interop__VehicleDurability__state__699(void* self) { return GetField<int32_t>(self, "state"); }
void* Interop__VehicleInfo__VehicleInfo__700() { return MakeRecord("Interop.VehicleInfo"); }
void Interop__VehicleInfo___VehicleInfo__701(void* self) { ReleaseRecord(self, "Interop__VehicleInfo___VehicleInfo__701"); }
void Interop__VehicleInfo__SetModel__702(void* self, const char* text) { SetText(self, "Model", text); }
void Interop__VehicleInfo__SetManufacturer__703(void* self, const char* text) { SetText(self, "Manufacturer", text); }
void Interop__VehicleInfo__VehicleId__704(void* self, int32_t value) { SetField(self, "VehicleId", value); }
int32_t Interop__VehicleInfo__VehicleId__705(void* self) { return GetField<int32_t>(self, "VehicleId"); }
// Gives the vehicle a performance record the module made beforehand. The three performance parts
// share one class and differ only in the part name, so the name is all that keeps handling from
// being stored as acceleration.
void Interop__VehicleInfo__Handling__706(void* self, void* value) { SetPart(self, "Handling", value); }
// Goes through CopyOfPart and not HeldPart as GetVehicleInfo does. To change a vehicle's handling,
// set it again through the function above instead of writing to what this returns.
void* Interop__VehicleInfo__Handling__707(void* self) { return CopyOfPart(self, "Handling", "Interop.PerformanceInfo"); }
void Interop__VehicleInfo__Acceleration__708(void* self, void* value) { SetPart(self, "Acceleration", value); }
void* Interop__VehicleInfo__Acceleration__709(void* self) { return CopyOfPart(self, "Acceleration", "Interop.PerformanceInfo"); }
// Top speed is a whole performance record here, with a percentage and a rating, while the field of
// the same name in the arbitration and entrant results is a plain float.
void Interop__VehicleInfo__TopSpeed__710(void* self, void* value) { SetPart(self, "TopSpeed", value); }
void* Interop__VehicleInfo__TopSpeed__711(void* self) { return CopyOfPart(self, "TopSpeed", "Interop.PerformanceInfo"); }
void Interop__VehicleInfo__Heat__712(void* self, float value) { SetField(self, "Heat", value); }
float Interop__VehicleInfo__Heat__713(void* self) { return GetField<float>(self, "Heat"); }
// The part is written with a capital letter, while the number inside the durability record is a
// field named durability. The first names a record and the second a float within it.
void Interop__VehicleInfo__Durability__714(void* self, void* value) { SetPart(self, "Durability", value); }
void* Interop__VehicleInfo__Durability__715(void* self) { return CopyOfPart(self, "Durability", "Interop.VehicleDurability"); }
void* Interop__EntrantArbitratedPacket__EntrantArbitratedPacket__716() { return MakeRecord("Interop.EntrantArbitratedPacket"); }
void Interop__EntrantArbitratedPacket___EntrantArbitratedPacket__717(void* self) { ReleaseRecord(self, "Interop__EntrantArbitratedPacket___EntrantArbitratedPacket__717"); }
void Interop__EntrantArbitratedPacket__SetPersonaName__718(void* self, const char* text) { SetText(self, "PersonaName", text); }
void Interop__EntrantArbitratedPacket__SetMotto__719(void* self, const char* text) { SetText(self, "Motto", text); }
// An entrant line can have lines of its own: the packet holds entrants, and each entrant holds one
// line for every powerup the module adds this way.
void* Interop__EntrantArbitratedPacket__CreatePowerup__720(void* self) { return AppendLine(self, "Interop.PowerupUsage"); }
// The vehicle is held by the entrant, so the module fills it in place: it asks for the part here,
// then uses the VehicleInfo functions on it, including those that set its performance and
// durability parts.
void* Interop__EntrantArbitratedPacket__GetVehicleInfo__721(void* self) { return HeldPart(self, "VehicleInfo", "Interop.VehicleInfo"); }
void Interop__EntrantArbitratedPacket__PersonaId__722(void* self, int64_t value) { SetField(self, "PersonaId", value); }
int64_t Interop__EntrantArbitratedPacket__PersonaId__723(void* self) { return GetField<int64_t>(self, "PersonaId"); }
void Interop__EntrantArbitratedPacket__IconIndex__724(void* self, uint32_t value) { SetField(self, "IconIndex", value); }
uint32_t Interop__EntrantArbitratedPacket__IconIndex__725(void* self) { return GetField<uint32_t>(self, "IconIndex"); }
void Interop__EntrantArbitratedPacket__Level__726(void* self, uint32_t value) { SetField(self, "Level", value); }
uint32_t Interop__EntrantArbitratedPacket__Level__727(void* self) { return GetField<uint32_t>(self, "Level"); }
void Interop__EntrantArbitratedPacket__Rank__728(void* self, uint32_t value) { SetField(self, "Rank", value); }
uint32_t Interop__EntrantArbitratedPacket__Rank__729(void* self) { return GetField<uint32_t>(self, "Rank"); }
void Interop__EntrantArbitratedPacket__FinishReason__730(void* self, int32_t value) { SetField(self, "FinishReason", value); }
int32_t Interop__EntrantArbitratedPacket__FinishReason__731(void* self) { return GetField<int32_t>(self, "FinishReason"); }
// A float, while the arbitration record gives the same duration as whole milliseconds in an
// unsigned number. No conversion happens here, so the module must pass the value in the unit the
// reader expects.
void Interop__EntrantArbitratedPacket__EventDuration__732(void* self, float value) { SetField(self, "EventDuration", value); }
float Interop__EntrantArbitratedPacket__EventDuration__733(void* self) { return GetField<float>(self, "EventDuration"); }
// Not worked out from the event durations of two entrants: the module computes the difference and
// sends it.
void Interop__EntrantArbitratedPacket__TimeDiff__734(void* self, float value) { SetField(self, "TimeDiff", value); }
float Interop__EntrantArbitratedPacket__TimeDiff__735(void* self) { return GetField<float>(self, "TimeDiff"); }
void Interop__EntrantArbitratedPacket__IsLocal__736(void* self, int32_t word) { SetFlag(self, "IsLocal", word); }
uint8_t Interop__EntrantArbitratedPacket__IsLocal__737(void* self) { return GetField<uint8_t>(self, "IsLocal"); }
// Separate from IsLocal and from the finish reason, so storing a result does not mark the entrant
// as arbitrated; the module has to set this itself.
void Interop__EntrantArbitratedPacket__HasArbitrated__738(void* self, int32_t word) { SetFlag(self, "HasArbitrated", word); }
uint8_t Interop__EntrantArbitratedPacket__HasArbitrated__739(void* self) { return GetField<uint8_t>(self, "HasArbitrated"); }
void* Interop__ArbitratedPacket__ArbitratedPacket__740() { return MakeRecord("Interop.ArbitratedPacket"); }
void Interop__ArbitratedPacket___ArbitratedPacket__741(void* self) { ReleaseRecord(self, "Interop__ArbitratedPacket___ArbitratedPacket__741"); }
void Interop__ArbitratedPacket__Reset__742(void* self) { ResetRecord(self); }
// The timeout belongs to the base packet, and the route, pursuit and team escape packets have no
// function of their own for it. The call names only the part, so any of those records can be
// passed.
void* Interop__ArbitratedPacket__GetEventTimeout__743(void* self) { return HeldPart(self, "EventTimeout", "Interop.TimeSpan"); }
void* Interop__RouteEntrantArbitratedPacket__RouteEntrantArbitratedPacket__744() { return MakeRecord("Interop.RouteEntrantArbitratedPacket"); }
void Interop__RouteEntrantArbitratedPacket___RouteEntrantArbitratedPacket__745(void* self) { ReleaseRecord(self, "Interop__RouteEntrantArbitratedPacket___RouteEntrantArbitratedPacket__745"); }
void Interop__RouteEntrantArbitratedPacket__TopSpeed__746(void* self, float value) { SetField(self, "TopSpeed", value); }
float Interop__RouteEntrantArbitratedPacket__TopSpeed__747(void* self) { return GetField<float>(self, "TopSpeed"); }
// The name has no unit, unlike the arbitration record's BestLapDurationInMilliseconds. They are
// different fields of different records, and nothing here turns one into the other.
void Interop__RouteEntrantArbitratedPacket__BestLapDuration__748(void* self, float value) { SetField(self, "BestLapDuration", value); }
float Interop__RouteEntrantArbitratedPacket__BestLapDuration__749(void* self) { return GetField<float>(self, "BestLapDuration"); }
void* Interop__RouteArbitratedPacket__RouteArbitratedPacket__750() { return MakeRecord("Interop.RouteArbitratedPacket"); }
void Interop__RouteArbitratedPacket___RouteArbitratedPacket__751(void* self) { ReleaseRecord(self, "Interop__RouteArbitratedPacket___RouteArbitratedPacket__751"); }
// Unlike the live packets, the arbitrated ones are made with plain MakeRecord and so never touch
// the event being built. The module can reset and refill them without any effect on it.
void Interop__RouteArbitratedPacket__Reset__752(void* self) { ResetRecord(self); }
void* Interop__RouteArbitratedPacket__CreateEntrantArbitratedPacket__753(void* self) { return AppendLine(self, "Interop.RouteEntrantArbitratedPacket"); }
void Interop__RouteArbitratedPacket__NumLaps__754(void* self, int32_t value) { SetField(self, "NumLaps", value); }
int32_t Interop__RouteArbitratedPacket__NumLaps__755(void* self) { return GetField<int32_t>(self, "NumLaps"); }
void* Interop__TeamEscapeEntrantArbitratedPacket__TeamEscapeEntrantArbitratedPacket__756() { return MakeRecord("Interop.TeamEscapeEntrantArbitratedPacket"); }
void Interop__TeamEscapeEntrantArbitratedPacket___TeamEscapeEntrantArbitratedPacket__757(void* self) { ReleaseRecord(self, "Interop__TeamEscapeEntrantArbitratedPacket___TeamEscapeEntrantArbitratedPacket__757"); }
void Interop__TeamEscapeEntrantArbitratedPacket__DistanceToFinish__758(void* self, float value) { SetField(self, "DistanceToFinish", value); }
float Interop__TeamEscapeEntrantArbitratedPacket__DistanceToFinish__759(void* self) { return GetField<float>(self, "DistanceToFinish"); }
// The strikes of one entrant. The packet below has a field of the same name for itself, and
// neither is summed from the other here.
void Interop__TeamEscapeEntrantArbitratedPacket__Strikes__760(void* self, int32_t value) { SetField(self, "Strikes", value); }
int32_t Interop__TeamEscapeEntrantArbitratedPacket__Strikes__761(void* self) { return GetField<int32_t>(self, "Strikes"); }
void* Interop__TeamEscapeArbitratedPacket__TeamEscapeArbitratedPacket__762() { return MakeRecord("Interop.TeamEscapeArbitratedPacket"); }
void Interop__TeamEscapeArbitratedPacket___TeamEscapeArbitratedPacket__763(void* self) { ReleaseRecord(self, "Interop__TeamEscapeArbitratedPacket___TeamEscapeArbitratedPacket__763"); }
void Interop__TeamEscapeArbitratedPacket__Reset__764(void* self) { ResetRecord(self); }
void* Interop__TeamEscapeArbitratedPacket__CreateEntrantArbitratedPacket__765(void* self) { return AppendLine(self, "Interop.TeamEscapeEntrantArbitratedPacket"); }
void Interop__TeamEscapeArbitratedPacket__Strikes__766(void* self, int32_t value) { SetField(self, "Strikes", value); }
int32_t Interop__TeamEscapeArbitratedPacket__Strikes__767(void* self) { return GetField<int32_t>(self, "Strikes"); }
// The limit is stored beside the strikes and not applied to them: 5 strikes with a limit of 3 are
// passed on as 5.
void Interop__TeamEscapeArbitratedPacket__MaxStrikes__768(void* self, int32_t value) { SetField(self, "MaxStrikes", value); }
int32_t Interop__TeamEscapeArbitratedPacket__MaxStrikes__769(void* self) { return GetField<int32_t>(self, "MaxStrikes"); }
// The cost and the police counts are kept once for the whole team here, while the pursuit result
// keeps them on its single entrant.
void Interop__TeamEscapeArbitratedPacket__CostToState__770(void* self, int32_t value) { SetField(self, "CostToState", value); }
int32_t Interop__TeamEscapeArbitratedPacket__CostToState__771(void* self) { return GetField<int32_t>(self, "CostToState"); }
// Cars tagged is a field of the team result only; the pursuit entrant below counts disabled and
// rammed cars instead.
void Interop__TeamEscapeArbitratedPacket__CopsTagged__772(void* self, int32_t value) { SetField(self, "CopsTagged", value); }
int32_t Interop__TeamEscapeArbitratedPacket__CopsTagged__773(void* self) { return GetField<int32_t>(self, "CopsTagged"); }
void Interop__TeamEscapeArbitratedPacket__CopsDeployed__774(void* self, int32_t value) { SetField(self, "CopsDeployed", value); }
int32_t Interop__TeamEscapeArbitratedPacket__CopsDeployed__775(void* self) { return GetField<int32_t>(self, "CopsDeployed"); }
void Interop__TeamEscapeArbitratedPacket__RoadBlocksDodged__776(void* self, int32_t value) { SetField(self, "RoadBlocksDodged", value); }
int32_t Interop__TeamEscapeArbitratedPacket__RoadBlocksDodged__777(void* self) { return GetField<int32_t>(self, "RoadBlocksDodged"); }
void Interop__TeamEscapeArbitratedPacket__EventDuration__778(void* self, float value) { SetField(self, "EventDuration", value); }
float Interop__TeamEscapeArbitratedPacket__EventDuration__779(void* self) { return GetField<float>(self, "EventDuration"); }
void* Interop__PursuitEntrantArbitratedPacket__PursuitEntrantArbitratedPacket__780() { return MakeRecord("Interop.PursuitEntrantArbitratedPacket"); }
void Interop__PursuitEntrantArbitratedPacket___PursuitEntrantArbitratedPacket__781(void* self) { ReleaseRecord(self, "Interop__PursuitEntrantArbitratedPacket___PursuitEntrantArbitratedPacket__781"); }
// These fields repeat the names of the arbitration pursuit record, but here each also has a
// getter. Nothing copies the one record to the other, so the module sets both where it needs both.
void Interop__PursuitEntrantArbitratedPacket__CopsDeployed__782(void* self, int32_t value) { SetField(self, "CopsDeployed", value); }
int32_t Interop__PursuitEntrantArbitratedPacket__CopsDeployed__783(void* self) { return GetField<int32_t>(self, "CopsDeployed"); }
void Interop__PursuitEntrantArbitratedPacket__CopsDisabled__784(void* self, int32_t value) { SetField(self, "CopsDisabled", value); }
int32_t Interop__PursuitEntrantArbitratedPacket__CopsDisabled__785(void* self) { return GetField<int32_t>(self, "CopsDisabled"); }
void Interop__PursuitEntrantArbitratedPacket__CopsRammed__786(void* self, int32_t value) { SetField(self, "CopsRammed", value); }
int32_t Interop__PursuitEntrantArbitratedPacket__CopsRammed__787(void* self) { return GetField<int32_t>(self, "CopsRammed"); }
void Interop__PursuitEntrantArbitratedPacket__CostToState__788(void* self, int32_t value) { SetField(self, "CostToState", value); }
int32_t Interop__PursuitEntrantArbitratedPacket__CostToState__789(void* self) { return GetField<int32_t>(self, "CostToState"); }
void Interop__PursuitEntrantArbitratedPacket__Heat__790(void* self, float value) { SetField(self, "Heat", value); }
float Interop__PursuitEntrantArbitratedPacket__Heat__791(void* self) { return GetField<float>(self, "Heat"); }
void Interop__PursuitEntrantArbitratedPacket__Infractions__792(void* self, int32_t value) { SetField(self, "Infractions", value); }
int32_t Interop__PursuitEntrantArbitratedPacket__Infractions__793(void* self) { return GetField<int32_t>(self, "Infractions"); }
void Interop__PursuitEntrantArbitratedPacket__LongestJumpDuration__794(void* self, float value) { SetField(self, "LongestJumpDuration", value); }
float Interop__PursuitEntrantArbitratedPacket__LongestJumpDuration__795(void* self) { return GetField<float>(self, "LongestJumpDuration"); }
void Interop__PursuitEntrantArbitratedPacket__RoadBlocksDodged__796(void* self, int32_t value) { SetField(self, "RoadBlocksDodged", value); }
int32_t Interop__PursuitEntrantArbitratedPacket__RoadBlocksDodged__797(void* self) { return GetField<int32_t>(self, "RoadBlocksDodged"); }
void Interop__PursuitEntrantArbitratedPacket__SpikeStripsDodged__798(void* self, int32_t value) { SetField(self, "SpikeStripsDodged", value); }
int32_t Interop__PursuitEntrantArbitratedPacket__SpikeStripsDodged__799(void* self) { return GetField<int32_t>(self, "SpikeStripsDodged"); }
void Interop__PursuitEntrantArbitratedPacket__TopSpeed__800(void* self, float value) { SetField(self, "TopSpeed", value); }
float Interop__PursuitEntrantArbitratedPacket__TopSpeed__801(void* self) { return GetField<float>(self, "TopSpeed"); }
void* Interop__PursuitArbitratedPacket__PursuitArbitratedPacket__802() { return MakeRecord("Interop.PursuitArbitratedPacket"); }
void Interop__PursuitArbitratedPacket___PursuitArbitratedPacket__803(void* self) { ReleaseRecord(self, "Interop__PursuitArbitratedPacket___PursuitArbitratedPacket__803"); }
void Interop__PursuitArbitratedPacket__Reset__804(void* self) {
    // The one reset here that needs a second step: the other packets add their entrants as lines,
    // while this packet keeps its entrant as a named part, which is cleared separately.
    ResetRecord(self);
    SetPart(self, "Entrant", nullptr);  // the line goes too: the next request makes its own
}
// A pursuit result has a single entrant, so this sets one named part where the route and team
// escape packets add a line. Asking twice does not build up a list.
void* Interop__PursuitArbitratedPacket__CreateEntrantArbitratedPacket__805(void* self) { return FreshPart(self, "Entrant", "Interop.PursuitEntrantArbitratedPacket"); }
// Another way to give the packet its entrant, with a record the module already has. It uses the
// same part as the create function above, so the two do not add up; a null value clears it, as the
// reset does.
void Interop__PursuitArbitratedPacket__Entrant__806(void* self, void* value) { SetPart(self, "Entrant", value); }
// Like the vehicle's parts, read through CopyOfPart, so changes to the entrant should be made on
// the record from the create function or sent through the setter.
void* Interop__PursuitArbitratedPacket__Entrant__807(void* self) { return CopyOfPart(self, "Entrant", "Interop.PursuitEntrantArbitratedPacket"); }
void Interop__LivePacketRequester__808(void* self) { ReleaseRecord(self, "Interop__LivePacketRequester__808"); }
// Hands the packet to whoever asked for the standings. The class name given here says which kind
// of receiver self is, and it is what separates this call from the general callback's below.
void Interop__LivePacketRequester__Respond__809(void* self, void* packet) { Respond(self, "Interop.LivePacketRequester", packet); }
void Interop__ICallback__810(void* self) { ReleaseRecord(self, "Interop__ICallback__810"); }
// The same path as the live packet requester but under the general callback's name. Neither has a
// maker in this group: the module answers and releases them, but does not create them through
// these functions.
void Interop__ICallback__Respond__811(void* self, void* packet) { Respond(self, "Interop.ICallback", packet); }

}  // namespace gchost::engine
