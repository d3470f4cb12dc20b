// The HUD, map icons, the flasher front end and the HUD's flasher and tracker records.

#include <algorithm>

#include "engine/EngineFunctions.h"
#include "world/World.h"

namespace gchost::engine {

namespace {
SessionState& Session() { return TheWorld().session; }
HostHud* Hud(void* self) { return TheWorld().objects.Get<HostHud>(self); }
HostIcon* Icon(void* self) { return TheWorld().objects.Get<HostIcon>(self); }
HostFrontendFlasher* Flasher(void* self) { return TheWorld().objects.Get<HostFrontendFlasher>(self); }
HostTrackerEntity* Tracker(void* self) { return TheWorld().objects.Get<HostTrackerEntity>(self); }
HostMiniMapIconHash* IconHash(void* self) { return TheWorld().objects.Get<HostMiniMapIconHash>(self); }
using Notice = FlasherFrontEnd::Notice;
}  // namespace

// ---- HUD ----
void* GameCore__Hud__Hud__79() {
    auto* hud = TheWorld().objects.Make<HostHud>();
    hud->player = TheWorld().gameplay.joining;  // a local player's HUD is made as the registry takes the player
    // The session lists each HUD by pointer, so the destructor has to take it out again.
    Session().huds.push_back(hud);
    return hud;
}
void GameCore__Hud___Hud__80(void* self) {
    // A handle that doesn't resolve to a HUD leaves before the list is touched.
    if (Hud(self) == nullptr) return;
    auto& huds = Session().huds;
    // The pointer leaves the list before the object is released, so the session isn't left with a
    // pointer to a released HUD.
    huds.erase(std::remove(huds.begin(), huds.end(), self), huds.end());
    TheWorld().objects.Release<HostHud>(self);
}
void GameCore__Hud__DisplayStandingsGadget__81(void* self, int32_t show) {
    if (auto* h = Hud(self)) h->standings = show != 0;
}
void GameCore__Hud__OnEnterEngagable__82(void* self, uint32_t eventId) {
    // Event ids are appended on each call, repeats included, so the list shows the order of
    // entries. Exits go to a list of their own and don't remove anything here.
    if (auto* h = Hud(self)) h->engageEnters.push_back(eventId);
}
void GameCore__Hud__OnExitEngagable__83(void* self, uint32_t eventId) {
    if (auto* h = Hud(self)) h->engageExits.push_back(eventId);
}
void GameCore__Hud__EnableGadget__84(void* self, const char* name, int32_t enable) {
    auto* h = Hud(self);
    if (h == nullptr || name == nullptr) return;
    h->gadgets[name] = enable != 0;  // a disposed gadget is made again when it is shown
    // The map holds the latest state of each name, this list the whole sequence. Showing and then
    // hiding one gadget leaves one map entry, false, and two calls.
    h->gadgetCalls.emplace_back(name, enable != 0);
}
void GameCore__Hud__DisposeGadget__85(void* self, const char* name) {
    auto* h = Hud(self);
    if (h == nullptr || name == nullptr) return;
    // Erasing a name that isn't in the map does nothing, yet the call is still added to the
    // disposed list.
    h->gadgets.erase(name);
    h->disposed.emplace_back(name);
}
void GameCore__Hud__OnPerfectLaunchAcheived__86(void* self, int32_t persona) {
    if (auto* h = Hud(self)) h->perfectLaunches.push_back(persona);
}
void GameCore__Hud__EnableMinimapTrackLayout__87(int32_t enable) {
    // Takes no HUD handle: the setting belongs to the session and is shared by its HUDs. The flag
    // holds the last value, the list below every value passed.
    Session().minimapTrackLayout = enable != 0;
    Session().minimapCalls.push_back(enable != 0);
}

// ---- icons ----
void* GameCore__Icon__Icon__88(void* owner, int32_t value) {
    auto* icon = TheWorld().objects.Make<HostIcon>();
    // The cast keeps the bits, so -1 becomes the key 0xFFFFFFFF.
    icon->collectionKey = static_cast<uint32_t>(value);
    // The first argument is used only if it resolves to a vector; otherwise the icon keeps the
    // coordinates it was made with.
    if (HostVector3* position = FindVector3(owner)) {
        icon->x = position->x;
        icon->y = position->y;
        icon->z = position->z;
    }
    return icon;
}
void GameCore__Icon___Icon__89(void* self) {
    auto& icons = Session().icons;
    // An icon made by the Icon constructor isn't put in this list, so it is released here.
    // Releasing a listed one would leave a dangling pointer in the session.
    if (std::find(icons.begin(), icons.end(), self) != icons.end()) return;  // the manager's icons go through Destroy
    TheWorld().objects.Release<HostIcon>(self);
}
void GameCore__Icon__Enable__90(void* self) {
    if (auto* i = Icon(self)) {
        i->enabled = true;
        // Counts calls, not changes: enabling an enabled icon still adds one.
        ++i->enables;
    }
}
void GameCore__Icon__Disable__91(void* self) {
    if (auto* i = Icon(self)) {
        i->enabled = false;
        ++i->disables;
    }
}
void GameCore__IconManager__92(void*) {}
void* GameCore__IconManager__Create__93(void* self, void* position, uint32_t collectionKey) {
    // Without a valid manager handle no icon is made and the session list stays as it was.
    if (TheWorld().objects.Get<HostIconManager>(self) == nullptr) return nullptr;
    auto* icon = TheWorld().objects.Make<HostIcon>();
    icon->collectionKey = collectionKey;
    if (HostVector3* p = FindVector3(position)) {
        icon->x = p->x;
        icon->y = p->y;
        icon->z = p->z;
    }
    // Being in this list is what marks an icon as the manager's. From here on its own destructor
    // leaves it alone and Destroy has to release it.
    Session().icons.push_back(icon);
    return icon;
}
void GameCore__IconManager__Destroy__94(void* self, void* icon) {
    if (TheWorld().objects.Get<HostIconManager>(self) == nullptr) return;
    auto& icons = Session().icons;
    auto it = std::find(icons.begin(), icons.end(), icon);
    // An icon that isn't listed, such as one already destroyed or one made by the Icon
    // constructor, is neither released nor counted.
    if (it == icons.end()) return;
    // Unlinked before the release below, so the list doesn't keep a pointer to a released icon.
    icons.erase(it);
    ++Session().iconsDestroyed;
    TheWorld().objects.Release<HostIcon>(icon);
}

// ---- flasher front end ----
void GameCore__Flashers__45(void*) {}
void GameCore__Flashers__AddFlasher__46(void* flasher) {
    HostFrontendFlasher* record = Flasher(flasher);
    if (record == nullptr) return;
    FlasherFrontEnd& front = Session().flashers;
    // The front end keeps its own copy: the module drops the record after the call.
    ShownFlasher shown;
    shown.id = record->id;
    shown.vAlign = record->vAlign;
    shown.heatLevel = record->heatLevel;
    shown.timer = record->timer;
    shown.message = record->message;
    shown.clip = record->clip;
    // A positive timer is divided by 1000, so 2500 gives 2.5. Zero or a negative timer takes the
    // front end's default display time.
    shown.remaining = record->timer > 0.0f ? record->timer / 1000.0 : front.displaySeconds;
    shown.shownAt = TheWorld().clock.ticks;
    // An id is on show once at most. The old entry must go before the new one is pushed, because
    // the match is by id alone and would remove the new one too.
    if (std::erase_if(front.showing, [&](const ShownFlasher& s) { return s.id == shown.id; }) != 0)
        front.Ended(shown.id, "replaced", shown.shownAt);
    // The added list keeps a record of what was shown, the showing list holds what is up now, and
    // the pending queue takes the notice for it.
    front.added.push_back(shown);
    front.showing.push_back(shown);
    front.pending.emplace_back(Notice::Shown, shown.id);
}
void GameCore__Flashers__CancelFlasher__47(int32_t id) {
    FlasherFrontEnd& front = Session().flashers;
    // Recorded before the lookup, so cancels of unknown ids are listed as well.
    front.cancels.push_back(id);
    // One match is enough, since AddFlasher removes an earlier entry with the same id.
    auto it = std::find_if(front.showing.begin(), front.showing.end(), [&](const ShownFlasher& s) { return s.id == id; });
    if (it != front.showing.end()) {
        front.showing.erase(it);
        front.Ended(id, "cancel", TheWorld().clock.ticks);
        // Queued ahead of Finished: a flasher on show gives Dismissed and then Finished, an
        // unknown id gives Finished alone.
        front.pending.emplace_back(Notice::Dismissed, id);
    }
    // Every cancel is answered with finished, also for an id never shown.
    front.pending.emplace_back(Notice::Finished, id);
}

void Interop__FrontendFlasher__812(void* self) { TheWorld().objects.Release<HostFrontendFlasher>(self); }
// The record is only filled in by the setters below. Nothing is shown until it is passed to
// AddFlasher, and later changes to it don't reach the flasher on show.
void* Interop__FrontendFlasher__FrontendFlasher__813() { return TheWorld().objects.Make<HostFrontendFlasher>(); }
void Interop__FrontendFlasher__SetMessage__814(void* self, const char* message) {
    // A null text is stored as an empty string, because a std::string can't be assigned from a
    // null pointer.
    if (auto* f = Flasher(self)) f->message = message ? message : "";
}
void Interop__FrontendFlasher__SetClipName__815(void* self, const char* clip) {
    if (auto* f = Flasher(self)) f->clip = clip ? clip : "";
}
void Interop__FrontendFlasher__mId__816(void* self, int32_t id) {
    if (auto* f = Flasher(self)) f->id = id;
}
int32_t Interop__FrontendFlasher__mId__817(void* self) {
    auto* f = Flasher(self);
    return f ? f->id : 0;
}
void Interop__FrontendFlasher__vAlign__818(void* self, int32_t align) {
    if (auto* f = Flasher(self)) f->vAlign = align;
}
int32_t Interop__FrontendFlasher__vAlign__819(void* self) {
    auto* f = Flasher(self);
    return f ? f->vAlign : 0;
}
void Interop__FrontendFlasher__HeatLevel__820(void* self, int32_t level) {
    if (auto* f = Flasher(self)) f->heatLevel = level;
}
int32_t Interop__FrontendFlasher__HeatLevel__821(void* self) {
    auto* f = Flasher(self);
    return f ? f->heatLevel : 0;
}
void Interop__FrontendFlasher__Timer__822(void* self, float timer) {
    // Stored as given; AddFlasher does the conversion and handles values of zero or less.
    if (auto* f = Flasher(self)) f->timer = timer;
}
float Interop__FrontendFlasher__Timer__823(void* self) {
    auto* f = Flasher(self);
    return f ? f->timer : 0.0f;
}

// ---- tracker markers and minimap icon hashes ----
void Interop__TrackerEntity__824(void* self) { TheWorld().objects.Release<HostTrackerEntity>(self); }
void* Interop__TrackerEntity__TrackerEntity__825() { return TheWorld().objects.Make<HostTrackerEntity>(); }
void Interop__TrackerEntity__SetEntityName__826(void* self, const char* name) {
    auto* t = Tracker(self);
    if (t == nullptr) return;
    // Stored first because the driver match below compares against it.
    t->name = name ? name : "";
    // A marker is named after the driver it follows, whose name the module has just asked.
    const HostOpponent* named = TheWorld().gameplay.lastNamed;
    // A name that doesn't match the last driver asked for clears the link, so a renamed marker
    // doesn't keep its former driver. The order matters: the driver's name has to be asked before
    // this call.
    t->driver = named != nullptr && named->name == t->name ? named : nullptr;
}
void Interop__TrackerEntity__SetClipName__827(void* self, const char* clip) {
    if (auto* t = Tracker(self)) t->clip = clip ? clip : "";
}
void Interop__TrackerEntity__mId__828(void* self, int32_t id) {
    if (auto* t = Tracker(self)) t->id = id;
}
int32_t Interop__TrackerEntity__mId__829(void* self) {
    auto* t = Tracker(self);
    return t ? t->id : 0;
}
void Interop__TrackerEntity___x__830(void* self, float x) {
    if (auto* t = Tracker(self)) t->x = x;
}
float Interop__TrackerEntity___x__831(void* self) {
    auto* t = Tracker(self);
    return t ? t->x : 0.0f;
}
void Interop__TrackerEntity___y__832(void* self, float y) {
    if (auto* t = Tracker(self)) t->y = y;
}
float Interop__TrackerEntity___y__833(void* self) {
    auto* t = Tracker(self);
    return t ? t->y : 0.0f;
}
void Interop__TrackerEntity___visible__834(void* self, int32_t visible) {
    // Any non-zero value counts as visible, and the getter then returns exactly 1.
    if (auto* t = Tracker(self)) t->visible = visible != 0;
}
uint8_t Interop__TrackerEntity___visible__835(void* self) {
    auto* t = Tracker(self);
    // An unresolved marker reads as hidden.
    return t != nullptr && t->visible;
}
void Interop__TrackerEntity__distance__836(void* self, float distance) {
    if (auto* t = Tracker(self)) t->distance = distance;
}
float Interop__TrackerEntity__distance__837(void* self) {
    auto* t = Tracker(self);
    return t ? t->distance : 0.0f;
}
void Oxar__WorldMap__MiniMapIconHash__538(void*) {}
void Oxar__WorldMap__MiniMapIconHash__Hash__539(void* self, uint32_t hash) {
    if (auto* h = IconHash(self)) h->hash = hash;
}
uint32_t Oxar__WorldMap__MiniMapIconHash__Hash__540(void* self) {
    auto* h = IconHash(self);
    // An unresolved handle gives 0, the same as a stored hash of 0.
    return h ? h->hash : 0;
}

}  // namespace gchost::engine
