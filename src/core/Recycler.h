#pragma once
// Reuse of the module's most frequent shared objects (bookmarks; execution contexts count
// their own references and keep a free list of their own). Make hands out a std::shared_ptr
// to an object taken from a free list; when the last reference goes, the object is reset with
// its Recycle() (which lets go of every reference it holds and keeps its vectors' capacity)
// and listed again. The shared_ptr control blocks come from a free list of their own. So a
// workflow that runs in a steady state allocates nothing.
//
// The free lists keep what is released while a module state lives. An object released
// without one (after the state's tear-down, at the end of the process or at the module's
// unload) goes straight back to the heap. Every free list is given back (DrainFreeLists) at the
// end of the frame in which an event went, since an event with many entrants fills them far
// beyond what free roam uses, and at the tear-down of a module state: a host that unloads the
// module leaves nothing behind.
//
// T needs a default constructor, Reuse(args...) to start a new life (an error there releases
// the object again) and Recycle(). Under AddressSanitizer every object is new and deleted, so
// that a use after release is reported.

#include <cstddef>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "core/LayerState.h"

#if defined(__SANITIZE_ADDRESS__)
#define GAMECORE_RECYCLE 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define GAMECORE_RECYCLE 0
#endif
#endif
#ifndef GAMECORE_RECYCLE
#define GAMECORE_RECYCLE 1
#endif

namespace gamecore {

struct CoreState;

/// Whether a released object may wait in a free list: only while a module state lives.
inline bool KeepsReleased() noexcept { return LayerState<CoreState>::current != nullptr; }

/// Gives every free list's objects and blocks back to the heap; what is released afterwards
/// is listed again. Called after an event (gameplay/Event.h) and by the module state's tear-down, once the
/// state is gone (nothing is listed again then). Listed objects are referred to by nobody,
/// so any moment will do.
void DrainFreeLists() noexcept;

namespace detail {

/// A free list's way back to the heap, in the chain of the free lists that have kept
/// anything (Recycler.cpp).
struct FreeListDrain {
    void (*drain)() noexcept;
    FreeListDrain* next = nullptr;
    bool linked = false;
};
void LinkFreeList(FreeListDrain& list) noexcept;

/// Released items of one kind, ready for reuse; Dispose gives one back to the heap. The
/// list itself is made at its first item and freed when it is drained.
template <typename P, void (*Dispose)(P*) noexcept>
struct FreeList {
    static inline std::vector<P*>* items = nullptr;

    static P* Take() noexcept {
        if (items == nullptr || items->empty()) return nullptr;
        P* item = items->back();
        items->pop_back();
        return item;
    }
    /// Lists the item, or disposes of it at once when there is no module state (or no
    /// memory for the list).
    static void Put(P* item) noexcept {
        if (KeepsReleased()) {
            try {
                if (items == nullptr) {
                    items = new std::vector<P*>();
                    LinkFreeList(drain);
                }
                items->push_back(item);
                return;
            } catch (...) {
            }
        }
        Dispose(item);
    }
    static void Drain() noexcept {
        std::vector<P*>* taken = items;
        items = nullptr;
        if (taken == nullptr) return;
        for (P* item : *taken) Dispose(item);
        delete taken;
    }
    static inline FreeListDrain drain{&FreeList::Drain};
};

template <typename T>
void DeleteObject(T* object) noexcept {
    delete object;
}
template <typename U>
void DeleteBlock(U* block) noexcept {
    ::operator delete(block);
}

/// The released objects of one type.
template <typename T>
using FreeObjects = FreeList<T, &DeleteObject<T>>;
/// One free list of equal-sized blocks per type.
template <typename U>
using FreeBlocks = FreeList<U, &DeleteBlock<U>>;

template <typename U>
struct BlockAllocator {
    using value_type = U;
    BlockAllocator() = default;
    template <typename V>
    BlockAllocator(const BlockAllocator<V>&) noexcept {}

    U* allocate(std::size_t n) {
        if (n == 1)
            if (U* block = FreeBlocks<U>::Take()) return block;
        return static_cast<U*>(::operator new(n * sizeof(U)));
    }
    void deallocate(U* block, std::size_t n) noexcept {
        if (n == 1) FreeBlocks<U>::Put(block);
        else ::operator delete(block);
    }
    template <typename V>
    bool operator==(const BlockAllocator<V>&) const noexcept {
        return true;
    }
};

}  // namespace detail

template <typename T>
class Recycler {
public:
    template <typename... Args>
    static std::shared_ptr<T> Make(Args&&... args) {
#if GAMECORE_RECYCLE
        T* object = detail::FreeObjects<T>::Take();
        if (object == nullptr) object = new T();
        std::shared_ptr<T> shared(object, Release{}, detail::BlockAllocator<T>{});
#else
        std::shared_ptr<T> shared(new T());
#endif
        shared->Reuse(std::forward<Args>(args)...);
        return shared;
    }

private:
    struct Release {
        void operator()(T* object) const noexcept {
            object->Recycle();
            detail::FreeObjects<T>::Put(object);
        }
    };
};

}  // namespace gamecore
