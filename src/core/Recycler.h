#pragma once
// Reuse of the module's most frequent shared objects (bookmarks; execution contexts count
// their own references and keep a free list of their own). Make hands out a std::shared_ptr
// to an object taken from a free list; when the last reference goes, the object is reset with
// its Recycle() (which lets go of every reference it holds and keeps its vectors' capacity)
// and listed again. The shared_ptr control blocks come from a free list of their own. So a
// workflow that runs in a steady state allocates nothing.
//
// The free lists are memory, not module state: they live as long as the process, outlive
// every module state (an object may be released after its module state has gone) and are
// never destroyed.
//
// T needs a default constructor, Reuse(args...) to start a new life (an error there releases
// the object again) and Recycle(). Under AddressSanitizer every object is new and deleted, so
// that a use after release is reported.

#include <cstddef>
#include <memory>
#include <new>
#include <utility>
#include <vector>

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

namespace detail {

/// The released objects of one type, ready for reuse.
template <typename T>
std::vector<T*>& FreeObjects() {
    static auto* objects = new std::vector<T*>();  // never destroyed, see above
    return *objects;
}

/// One free list of equal-sized blocks per type.
template <typename U>
std::vector<U*>& FreeBlocks() {
    static auto* blocks = new std::vector<U*>();  // never destroyed, see above
    return *blocks;
}

template <typename U>
struct BlockAllocator {
    using value_type = U;
    BlockAllocator() = default;
    template <typename V>
    BlockAllocator(const BlockAllocator<V>&) noexcept {}

    U* allocate(std::size_t n) {
        auto& blocks = FreeBlocks<U>();
        if (n == 1 && !blocks.empty()) {
            U* block = blocks.back();
            blocks.pop_back();
            return block;
        }
        return static_cast<U*>(::operator new(n * sizeof(U)));
    }
    void deallocate(U* block, std::size_t n) noexcept {
        if (n == 1) {
            try {
                FreeBlocks<U>().push_back(block);
                return;
            } catch (...) {
            }
        }
        ::operator delete(block);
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
        auto& free = detail::FreeObjects<T>();
        T* object;
        if (free.empty()) {
            object = new T();
        } else {
            object = free.back();
            free.pop_back();
        }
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
            try {
                detail::FreeObjects<T>().push_back(object);
            } catch (...) {
                delete object;
            }
        }
    };
};

}  // namespace gamecore
