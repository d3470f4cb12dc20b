#pragma once
// Cooperative fibers on one thread, for tests that run several hosts' own code side by side on
// virtual time: a fiber runs from Resume until it calls Yield (or its body returns), and the
// code that resumed it goes on from there. Nothing runs at once, so a run is the same every
// time. Under AddressSanitizer each switch is announced, so that the sanitizer knows which
// stack is in use (an exception thrown on a fiber's stack unwinds it cleanly).

#include <ucontext.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>

#if defined(__SANITIZE_ADDRESS__)
#define GAMECORE_FIBER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define GAMECORE_FIBER_ASAN 1
#endif
#endif

#ifdef GAMECORE_FIBER_ASAN
#include <sanitizer/common_interface_defs.h>
#endif

namespace gchost::sim {

class Fiber {
public:
    /// A fiber that runs `body` on a stack of its own. The body must not let an exception out.
    Fiber(std::function<void()> body, size_t stackBytes) : body_(std::move(body)), stackBytes_(stackBytes), stack_(new char[stackBytes]) {
        if (::getcontext(&fiber_) != 0) throw std::runtime_error("getcontext failed");
        fiber_.uc_stack.ss_sp = stack_.get();
        fiber_.uc_stack.ss_size = stackBytes_;
        fiber_.uc_link = nullptr;
        const auto self = reinterpret_cast<uintptr_t>(this);
        ::makecontext(&fiber_, reinterpret_cast<void (*)()>(&Fiber::Entry), 2, static_cast<unsigned>(self >> 32),
                      static_cast<unsigned>(self & 0xffffffffu));
    }
    Fiber(const Fiber&) = delete;
    Fiber& operator=(const Fiber&) = delete;
    /// A fiber still suspended is dropped with what its stack holds: let it end first.
    ~Fiber() = default;

    /// Runs the fiber until it yields or ends.
    void Resume() {
        if (done_) return;
#ifdef GAMECORE_FIBER_ASAN
        void* fake = nullptr;
        __sanitizer_start_switch_fiber(&fake, stack_.get(), stackBytes_);
#endif
        ::swapcontext(&caller_, &fiber_);
#ifdef GAMECORE_FIBER_ASAN
        __sanitizer_finish_switch_fiber(fake, nullptr, nullptr);
#endif
    }

    /// From inside the fiber: back to the code that resumed it, until it resumes the fiber again.
    void Yield() {
#ifdef GAMECORE_FIBER_ASAN
        __sanitizer_start_switch_fiber(&fake_, callerBottom_, callerSize_);
#endif
        ::swapcontext(&fiber_, &caller_);
#ifdef GAMECORE_FIBER_ASAN
        __sanitizer_finish_switch_fiber(fake_, &callerBottom_, &callerSize_);
#endif
    }

    [[nodiscard]] bool Done() const { return done_; }

private:
    static void Entry(unsigned high, unsigned low) {
        auto* self = reinterpret_cast<Fiber*>((static_cast<uintptr_t>(high) << 32) | low);
#ifdef GAMECORE_FIBER_ASAN
        __sanitizer_finish_switch_fiber(nullptr, &self->callerBottom_, &self->callerSize_);
#endif
        self->body_();
        self->done_ = true;
#ifdef GAMECORE_FIBER_ASAN
        __sanitizer_start_switch_fiber(nullptr, self->callerBottom_, self->callerSize_);
#endif
        ::setcontext(&self->caller_);
    }

    std::function<void()> body_;
    size_t stackBytes_;
    std::unique_ptr<char[]> stack_;
    ucontext_t fiber_{};
    ucontext_t caller_{};
    bool done_ = false;
#ifdef GAMECORE_FIBER_ASAN
    void* fake_ = nullptr;
    const void* callerBottom_ = nullptr;
    size_t callerSize_ = 0;
#endif
};

}  // namespace gchost::sim
