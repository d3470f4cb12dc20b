#include "core/Recycler.h"

namespace gamecore {

namespace {
// Static storage, no destructor: the chain outlives any object released late.
detail::FreeListDrain* g_freeLists = nullptr;
}  // namespace

void detail::LinkFreeList(FreeListDrain& list) noexcept {
    if (list.linked) return;
    list.linked = true;
    list.next = g_freeLists;
    g_freeLists = &list;
}

void DrainFreeLists() noexcept {
    for (detail::FreeListDrain* list = g_freeLists; list != nullptr; list = list->next) list->drain();
}

}  // namespace gamecore
