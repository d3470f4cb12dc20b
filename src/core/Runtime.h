#pragma once
// The module record, its performance counters and the runtime services the host fills.

#include <cstdint>

#include "gamecore/abi.h"

namespace gamecore {

/// The 22 performance counters, in the order of the module record.
enum class Counter : int {
    Exceptions_ExceptionsThrown,
    GC_GarbageCollections,
    GC_ManagedBytesAllocated,
    GC_ManagedBytesAllocatedSinceCollect,
    GC_ManagedBytesInUseAfterGC,
    GC_ObjectsFinalized,
    Interop_PlatformInvokeCalls,
    Exceptions_ExceptionContextsEntered,
    GC_ManagedStringObjectsAllocated,
    GC_BytesOfStringObjectsAllocated,
    GC_ObjectsMovedByCompactor,
    GC_ObjectsNotMovedByCompactor,
    GC_ManagedObjectsAllocated,
    GC_CallsToGCCollect,
    GC_GCLatencyTime_ms,
    GC_PinnedObjects,
    GC_BytesCollectedByGC,
    GC_GCCompactions,
    GC_BoxedValueTypes,
    GC_ObjectsOnFinalizerQueue,
    Interop_CallsFromCpp,
    LocksAndThread_ThreadsInThreadPool,
    Count
};

extern const char* const kCounterNames[GC_COUNTER_COUNT + 1];

/// The module record the registration record points at.
GcModuleRecord& ModuleRecord();

namespace detail {
// Static data the module record points at (defined in Runtime.cpp).
extern uint64_t g_counters[GC_COUNTER_COUNT];
extern void* g_runtimeServices[GC_RUNTIME_SERVICE_COUNT];
extern unsigned char g_moduleHandle[16];
extern void* const g_staticRoots[1];
extern const unsigned char g_stackMap[1];
void RaiseNullReference() noexcept;
}  // namespace detail

// The record's counters and runtime services are these tables (the host fills the services
// in place), so the module reaches them directly.
inline uint64_t& CounterValue(Counter counter) { return detail::g_counters[static_cast<int>(counter)]; }
inline void Count(Counter counter) { ++CounterValue(counter); }
/// Marks an entry into one of the module's protected regions: every guard at which the
/// module catches errors (a surface entry, a frame step, a facade's release, ...).
inline void EnterProtectedRegion() { Count(Counter::Exceptions_ExceptionContextsEntered); }

namespace detail {
extern bool g_hostGone;
}  // namespace detail
/// True once the module's statics are torn down (the end of the process, or the module's
/// unload), when the host may already be gone: from then on the module calls no engine
/// function, notice or console output, and engine objects still held are abandoned.
inline bool HostGone() { return detail::g_hostGone; }
void MarkHostGone();

/// Runtime services; null until the host fills them.
GcResolveFn Resolver();
/// Brackets a call into the engine with the leave and return notices.
class EngineCallScope {
public:
    EngineCallScope() { Notify(GC_SERVICE_LEAVE_MODULE); }
    ~EngineCallScope() { Notify(GC_SERVICE_ENTER_MODULE); }
    EngineCallScope(const EngineCallScope&) = delete;
    EngineCallScope& operator=(const EngineCallScope&) = delete;

private:
    static void Notify(int service) {
        if (auto notice = reinterpret_cast<GcNoticeFn>(detail::g_runtimeServices[service])) notice(detail::g_moduleHandle);
    }
};

/// The poll word the host gave at registration (kept, never read).
const volatile uint32_t* PollWord();
void SetPollWord(const volatile uint32_t* word);

}  // namespace gamecore
