#pragma once
// Timed sequences on C++20 coroutines.
//
//   Sequence Door::swing() {
//       co_await wait(2.0f);   // two seconds of scaled game time
//       ...
//   }
//   start(swing());
//
// The rules, stated once here and kept by the engine:
// - A wait of N > 0 seconds counts scaled game time; it resumes on the first frame whose
//   game time is at or past the start plus N. With a time scale of 0 it stands still.
//   A wait that follows another starts when the one before ended, not at the (later) frame
//   that resumed it, so waits adding up to 2.8 s end on the first frame at or after 2.8 s
//   whatever the frame time. A sequence never counts from earlier than the frame before.
// - A wait of 0 resumes on the next frame, also while the time scale is 0.
// - Waits resume in frame step 4, after that frame's per-frame hooks.
// - Each start runs its own copy; any number run at once.
// - A sequence stops at its next wait when its object is deactivated or destroyed, and a
//   scene load ends them all; none ever resumes into freed memory.
#include <coroutine>
#include <cstddef>
#include <utility>

namespace nw {

class Sequencer;

class Sequence {
  public:
    struct promise_type {
        Sequencer* sequencer = nullptr;
        double wakeTime = 0;               // game time at which the current wait ends
        unsigned long long wakeFrame = 0;  // first frame that may resume it
        double clock = 0;                  // the sequence's own time: when its last wait ended
        bool timedWait = false;            // the current wait is positive

        Sequence get_return_object() {
            return Sequence(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept;

        // Coroutine frames come from a small free-list pool, so sequences started every
        // frame do not touch the heap once the pool has warmed up.
        static void* operator new(std::size_t size);
        static void operator delete(void* p, std::size_t size) noexcept;
    };
    using Handle = std::coroutine_handle<promise_type>;

    Sequence() = default;
    explicit Sequence(Handle h) : handle_(h) {}
    Sequence(Sequence&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Sequence& operator=(Sequence&& o) noexcept {
        if (this != &o) {
            reset();
            handle_ = std::exchange(o.handle_, {});
        }
        return *this;
    }
    Sequence(const Sequence&) = delete;
    Sequence& operator=(const Sequence&) = delete;
    ~Sequence() { reset(); }

    Handle release() { return std::exchange(handle_, {}); }
    bool valid() const { return static_cast<bool>(handle_); }

  private:
    void reset() {
        if (handle_) handle_.destroy();
        handle_ = {};
    }
    Handle handle_;
};

struct WaitAwaiter {
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Sequence::Handle h) const noexcept;
    void await_resume() const noexcept {}
};

// Waits that many seconds of scaled game time; 0 waits for the next frame.
inline WaitAwaiter wait(float seconds) {
    return WaitAwaiter{seconds};
}

}  // namespace nw
