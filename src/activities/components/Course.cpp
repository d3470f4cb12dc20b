/*
 * Each step makes its engine calls within one run and opens no bookmark. The tear-down steps keep
 * their work in Apply, which Execute reaches through ApplyOnce; the others work directly in
 * Execute. EventBarriers and FinalizeTrackLayout both read the event's layout record, the first to
 * switch splines by name, the second to fill a TrackLayoutData from which the event's track layout
 * is resolved. CleanupTrackLayout later resets that same track layout.
 */
#include "activities/components/Course.h"

#include <cstdlib>

#include "activities/components/Records.h"
#include "core/EngineCounts.h"
#include "core/Format.h"
#include "engine/events/Hud.h"
#include "engine/world/AttributeReader.h"
#include "engine/world/Effects.h"
#include "engine/world/MapGeometry.h"
#include "engine/world/TrackLayout.h"
#include "engine/world/WorldServices.h"
#include "gameplay/Event.h"

namespace GameCore::Activities::Components {

void ResolveBarriers::Execute(const Workflow::ContextPtr&) { TrackLayout::ResolveBarriers(); }
void ResetBarriers::Apply() { TrackLayout::ResetBarriers(); }

void CommitAllAssets::Execute(const Workflow::ContextPtr&) {
    Vehicle::CommitRenderingAssets();
    Audio::CommitAssets();
}

}  // namespace GameCore::Activities::Components

namespace GameCore::Activities::Event::Components {

using gamecore::components::LayoutOf;

void EventBarriers::Apply() {
    std::shared_ptr<GameCore::Event> event = RequireEvent();
    const std::shared_ptr<InternalCollection>& layout = LayoutOf(*event).GetInternalCollection();
    // The length is asked again before each record, as the engine may change the array.
    for (uint32_t i = 0; gamecore::WithinEngineCap(i, gamecore::attrib::ReadLength(layout, kBarriers), "barrier records"); ++i) {
        const int32_t index = gamecore::attrib::ReadRecord<IndexedBarrierName>(layout, kBarriers, i)->get_mIndex();
        const int64_t magnitude = std::llabs(static_cast<int64_t>(index));  // 64 bits: the lowest index has no 32-bit opposite
        // An index of -12 gives BARRIER_SPLINE_12 and passes true when enabling; 12 gives the same
        // name and passes false. Disabling uses the name and magnitude alone, so the sign plays no
        // part there.
        const std::string name = gamecore::Format("BARRIER_SPLINE_{0}", magnitude);
        if (Enable) World::EnableBarrier(name, index < 0);
        else gamecore::GiveBackCall("World.DisableBarrier", static_cast<uint64_t>(magnitude), [&] { World::DisableBarrier(name); });
    }
}

void FinalizeTrackLayout::Execute(const Workflow::ContextPtr&) {
    using gamecore::components::ReadKey;
    using gamecore::components::ReadPlace;
    std::shared_ptr<GameCore::Event> event = RequireEvent();
    Attrib::Gen::gameplay& layout = LayoutOf(*event);
    const std::shared_ptr<InternalCollection>& record = layout.GetInternalCollection();
    // Both counts are read once, and the same values size the data and bound the loops below, so
    // the two agree even if the engine's arrays change meanwhile.
    const uint32_t checkpoints = gamecore::BoundedCount(gamecore::attrib::ReadLength(record, kCheckpoints), "checkpoints");
    const uint32_t alternates = gamecore::BoundedCount(gamecore::attrib::ReadLength(record, kAlternates), "alternate points");
    const int32_t laps = gamecore::components::AttributesOf(*event).GetLapCountAttribute();
    auto data = std::make_shared<TrackLayoutData>(checkpoints, alternates, laps);

    auto addPath = [&](uint32_t index, uint32_t key) {
        gamecore::components::Place place = ReadPlace(key);
        data->AddPathPoint(index, place.position, place.direction);
    };
    // Path indexes run without gaps: with 3 checkpoints the start is 0, the checkpoints are 1 to 3
    // and the finish line is 4; with none, the finish line is 1.
    addPath(0, ReadKey(layout, Attrib::Gen::gameplay::kStartLocation));
    for (uint32_t k = 0; k < checkpoints; ++k) addPath(k + 1, ReadKey(layout, kCheckpoints, k));
    addPath(checkpoints + 1, ReadKey(layout, kFinishLine));
    // Alternate points are numbered from 0 in a sequence of their own, apart from the path
    // indexes.
    for (uint32_t j = 0; j < alternates; ++j) {
        gamecore::components::Place place = ReadPlace(ReadKey(layout, kAlternates, j));
        data->AddAlternatePoint(j, place.position, place.direction);
    }
    gamecore::Deref(event->get_TrackLayout().get(), "the event's track layout").Resolve(data, false, -1, false);
}

void CleanupTrackLayout::Apply() {
    gamecore::Deref(RequireEvent()->get_TrackLayout().get(), "the event's track layout").Reset();
}

void EnableMinimapTrackLayout::Apply() { Hud::EnableMinimapTrackLayout(Enable); }

}  // namespace GameCore::Activities::Event::Components
