/*
 * Holds the tables that the module record points at, along with the host-gone flag and the poll
 * word's address. The header's inline helpers count and notify through these tables directly, so a
 * service slot takes effect as soon as the host fills it.
 */
#include "core/Runtime.h"

#include "core/Errors.h"
#include "core/Trace.h"

namespace gamecore {

// Indexed like Counter, so a name must sit at its enumerator's place; the extra null ends the
// list.
const char* const kCounterNames[GC_COUNTER_COUNT + 1] = {
    "Exceptions_ExceptionsThrown",
    "GC_GarbageCollections",
    "GC_ManagedBytesAllocated",
    "GC_ManagedBytesAllocatedSinceCollect",
    "GC_ManagedBytesInUseAfterGC",
    "GC_ObjectsFinalized",
    "Interop_PlatformInvokeCalls",
    "Exceptions_ExceptionContextsEntered",
    "GC_ManagedStringObjectsAllocated",
    "GC_BytesOfStringObjectsAllocated",
    "GC_ObjectsMovedByCompactor",
    "GC_ObjectsNotMovedByCompactor",
    "GC_ManagedObjectsAllocated",
    "GC_CallsToGCCollect",
    "GC_GCLatencyTime_ms",
    "GC_PinnedObjects",
    "GC_BytesCollectedByGC",
    "GC_GCCompactions",
    "GC_BoxedValueTypes",
    "GC_ObjectsOnFinalizerQueue",
    "Interop_CallsFromCpp",
    "LocksAndThread_ThreadsInThreadPool",
    nullptr,
};
// Compares the counts only: two names swapped would still compile and mislabel their counters.
static_assert(static_cast<int>(Counter::Count) == GC_COUNTER_COUNT);

namespace detail {

uint64_t g_counters[GC_COUNTER_COUNT];
void* g_runtimeServices[GC_RUNTIME_SERVICE_COUNT];
alignas(16) unsigned char g_moduleHandle[16];
void* const g_staticRoots[1] = {nullptr};
const unsigned char g_stackMap[1] = {0};

void RaiseNullReference() noexcept {
    // The host may call the routine too: the error is raised and traced, and stays here.
    EnterProtectedRegion();
    // The routine is noexcept: an exception leaving it would end the process.
    try {
        Throw<NullReferenceError>("object reference not set to an instance of an object");
    } catch (const std::exception& error) {
        Trace("Null-reference routine: {0}", DescribeError(error));
    }
}

}  // namespace detail

namespace {
const volatile uint32_t* g_pollWord = nullptr;
}  // namespace

bool detail::g_hostGone = false;
// One way: nothing here clears the flag again.
void MarkHostGone() { detail::g_hostGone = true; }

GcResolveFn Resolver() { return reinterpret_cast<GcResolveFn>(detail::g_runtimeServices[GC_SERVICE_RESOLVE]); }

const volatile uint32_t* PollWord() { return g_pollWord; }
void SetPollWord(const volatile uint32_t* word) { g_pollWord = word; }

}  // namespace gamecore
