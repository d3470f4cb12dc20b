/*
 * Ties a placed world instance to its streaming token, optional map icon and behaviour container,
 * and keeps the resulting points in a list. Two state bits, Enabled and Hidden, together decide
 * whether a point is active: the switch methods write their bit, then drive the icon and either
 * refresh the token or stop the behaviours, while stream-in and stream-out calls start and stop
 * those behaviours. Operations over a kind run inside a walk that keeps list positions fixed,
 * because a step may lead back into Add or Remove.
 */
#include "gameplay/PointOfInterest.h"

#include <algorithm>

#include "core/CoreState.h"
#include "core/Errors.h"
#include "core/Trace.h"
#include "engine/world/AttributeReader.h"
#include "engine/world/BlackBoard.h"
#include "gameplay/Manager.h"

namespace GameCore {

namespace {
constexpr uint32_t kShowsIcon = 0x1;

uint32_t Bits(PointOfInterestFlags flags) { return static_cast<uint32_t>(flags); }

/// The record's POI behaviour flags; a record without them reads as all bits clear.
uint32_t BehaviorFlagsOf(const Data::Collection& record) {
    auto flags = gamecore::attrib::ReadRecord<PoiBehaviorFlags>(record.GetInternalCollection(), PointOfInterest::kBehaviorFlags);
    return flags->Pointer() == nullptr ? 0 : flags->get_mBits();
}
}  // namespace

// ---- PointOfInterest ----

std::shared_ptr<PointOfInterest> PointOfInterest::Create(const std::shared_ptr<Manager>& manager, uint32_t ownerKey,
                                                         const std::shared_ptr<InternalInstance>& instance,
                                                         const std::shared_ptr<Math::Vector3>& position, float /*heading*/) {
    Manager& owner = gamecore::Deref(manager.get(), "world manager");
    auto point = std::make_shared<PointOfInterest>(manager, ownerKey);
    point->attributes = std::make_shared<Data::Collection>(instance);
    point->token = gamecore::Deref(owner.get_StreamingMonitor().get(), "streaming monitor").Create(position, 0.0f);
    // Listening takes a shared pointer to the point, which does not exist yet inside the
    // constructor. The token may be null, so ShowAll and HideAllNear test it as well.
    if (point->token != nullptr) point->token->Listen(point);
    point->behaviors = std::make_shared<InternalBehaviorContainer>(instance);
    // Flags 0x5 & 0x1 give 0x1 and make an icon; flags 0x4 give 0 and leave it null, hence the
    // icon tests in the methods below.
    if ((BehaviorFlagsOf(*point->attributes) & kShowsIcon) != 0)
        point->icon = gamecore::Deref(owner.get_IconManager().get(), "icon manager").Create(position, instance->GetCollection());
    return point;
}

PointOfInterest::PointOfInterest(const std::shared_ptr<Manager>& manager, uint32_t ownerKey) : manager(manager), ownerKey(ownerKey) {}

PointOfInterest::~PointOfInterest() {
    if (disposed || !gamecore::HasModuleState()) return;
    std::shared_ptr<Manager> owner = manager.lock();
    if (owner == nullptr) return;  // the world's managers are gone, and their icons and tokens with them
    // An exception leaving a destructor would terminate the program, so a standard one ends here
    // as a trace.
    try {
        DestroyEngineObjects(*owner);
    } catch (const std::exception& error) {
        gamecore::Trace("GameCore.PointOfInterest: giving back its icon and token failed: {0}", gamecore::DescribeError(error));
    }
}

// One shared bit is enough; ScoringState::IsFinishReason, by contrast, wants the whole mask.
bool PointOfInterest::Has(Flags bit) const { return (Bits(state) & Bits(bit)) != 0; }

void PointOfInterest::Set(Flags bit, bool on) {
    // The other bits survive: state 0x3 with bit 0x2 switched off is 0x3 & ~0x2 = 0x1.
    state = static_cast<Flags>(on ? (Bits(state) | Bits(bit)) : (Bits(state) & ~Bits(bit)));
}

void PointOfInterest::LoadBehaviors(const std::shared_ptr<IInternalBehaviorOwner>& owner) {
    if (behaviors) behaviors->Load(owner);
}

void PointOfInterest::Enable() {
    Set(Flags::Enabled, true);
    // A hidden point only records that it is enabled; a later Show turns the icon on and refreshes
    // the token.
    if (Has(Flags::Hidden)) return;
    if (icon) icon->Enable();
    if (auto owner = manager.lock()) owner->get_StreamingMonitor()->RefreshToken(token);
}

void PointOfInterest::Show() {
    Set(Flags::Hidden, false);
    // Counterpart of the test in Enable: whichever of the two calls completes the pair does the
    // engine work.
    if (!Has(Flags::Enabled)) return;
    if (icon) icon->Enable();
    if (auto owner = manager.lock()) owner->get_StreamingMonitor()->RefreshToken(token);
}

void PointOfInterest::Disable() {
    Set(Flags::Enabled, false);
    if (icon) icon->Disable();
    // Stops the behaviours at once instead of waiting for a stream-out call. The token is kept, so
    // Enable can refresh it later.
    OnStreamOut();
}

void PointOfInterest::Hide() {
    Set(Flags::Hidden, true);
    if (icon) icon->Disable();
    OnStreamOut();
}

void PointOfInterest::OnStreamIn() {
    if (Has(Flags::Enabled) && !Has(Flags::Hidden)) {
        if (behaviors) behaviors->Activate();
    } else {
        OnStreamOut();
    }
}

void PointOfInterest::OnStreamOut() {
    if (behaviors) behaviors->Deactivate();
}

bool PointOfInterest::IsKindOf(uint32_t kindKey) {
    std::shared_ptr<Data::Collection> record = attributes;  // held across the engine calls
    if (record == nullptr) return false;                    // disposed
    return record->GetCollection() == kindKey || record->IsDerivedFrom(kindKey);
}

bool PointOfInterest::Matches(uint32_t owner, uint32_t instanceKey) {
    if (ownerKey != owner) return false;
    std::shared_ptr<Data::Collection> record = attributes;
    return record != nullptr && record->GetCollection() == instanceKey;
}

void PointOfInterest::DestroyEngineObjects(Manager& owner) {
    if (icon) {
        // The member is emptied before the engine call, so a nested call or an exception cannot
        // lead to the same icon being destroyed twice. The token below is handled alike.
        std::shared_ptr<Icon> given = std::move(icon);
        icon = nullptr;
        gamecore::Deref(owner.get_IconManager().get(), "icon manager").Destroy(given);
    }
    std::shared_ptr<StreamingToken> given = std::move(token);
    token = nullptr;
    gamecore::Deref(owner.get_StreamingMonitor().get(), "streaming monitor").Destroy(given);
}

void PointOfInterest::Dispose(bool disposing) {
    if (disposed) return;
    disposed = true;  // first, so that a failed engine call cannot make a second disposal
    if (disposing) {
        if (auto owner = manager.lock()) DestroyEngineObjects(*owner);
    }
    // From here on IsKindOf and Matches answer false, because both need the record.
    attributes = nullptr;
    behaviors = nullptr;
}

// ---- PoiManager ----

std::shared_ptr<PointOfInterest> PoiManager::Add(uint32_t ownerKey, uint32_t instanceKey, const std::shared_ptr<Math::Vector3>& position,
                                                 float heading) {
    std::shared_ptr<InstanceCatalog> catalog = InstanceCatalog::Get();
    std::shared_ptr<InternalInstance> instance = gamecore::Deref(catalog.get(), "instance catalogue").Find(instanceKey);
    if (instance == nullptr) return nullptr;
    auto point = PointOfInterest::Create(owner->SharedAs<Manager>(), ownerKey, instance, position, heading);
    // Appending may reallocate the vector in the middle of a walk. That is harmless because walks
    // go by index and hold their own pointer to the current point.
    points.push_back(point);
    return point;
}

void PoiManager::Remove(const std::shared_ptr<PointOfInterest>& point) {
    if (point == nullptr) return;
    auto it = std::find(points.begin(), points.end(), point);
    if (it != points.end()) {
        // With A, B, C listed and a walk standing on A, erasing A would move B to index 0; the
        // walk would go on at index 1 with C, miss B, and then read past the end at index 2.
        if (walks == 0) {
            points.erase(it);
        } else {
            *it = nullptr;  // a walk is under way: no point moves
            emptied = true;
        }
    }
    // Runs after the list is settled, and also for a point that was not listed; a second disposal
    // returns early.
    point->Dispose();
}

void PoiManager::RemoveAll(uint32_t kindKey) {
    ForEachOfKind(kindKey, [this](const std::shared_ptr<PointOfInterest>& point) { Remove(point); });
}

void PoiManager::EnableAll(uint32_t kindKey) {
    ForEachOfKind(kindKey, [](const std::shared_ptr<PointOfInterest>& point) { point->Enable(); });
}

void PoiManager::DisableAll(uint32_t kindKey) {
    ForEachOfKind(kindKey, [](const std::shared_ptr<PointOfInterest>& point) { point->Disable(); });
}

void PoiManager::ShowAll(uint32_t kindKey, int32_t sectionId) {
    ForEachOfKind(kindKey, [sectionId](const std::shared_ptr<PointOfInterest>& point) {
        // This branch also shows points without a token, which the section test below passes over.
        if (sectionId == -1) {
            point->Show();
            return;
        }
        const std::shared_ptr<StreamingToken> token = point->get_Token();  // held across the engine call
        if (token != nullptr && token->IsOnSection(sectionId)) point->Show();
    });
}

void PoiManager::HideAllNear(uint32_t kindKey, const std::shared_ptr<Math::Vector3>& position, float radius) {
    ForEachOfKind(kindKey, [&](const std::shared_ptr<PointOfInterest>& point) {
        const std::shared_ptr<StreamingToken> token = point->get_Token();  // held across the engine call
        if (token != nullptr && token->IsNear(position, radius)) point->Hide();
    });
}

void PoiManager::Cleanup() {
    const Walk walk(*this);
    const size_t listed = points.size();
    for (size_t i = 0; i < listed; ++i) {
        // Moving the pointer out empties the slot before Dispose runs, so a nested Remove of the
        // same point no longer finds it. Setting emptied makes the ending walk compact the list;
        // points added meanwhile lie beyond the count and stay.
        std::shared_ptr<PointOfInterest> point = std::move(points[i]);
        if (point == nullptr) continue;
        emptied = true;
        point->Dispose();
    }
}

// Called from the destructor of the outermost walk, when no index into the list is in use any
// more.
void PoiManager::Compact() noexcept {
    emptied = false;
    std::erase(points, nullptr);
}

}  // namespace GameCore
