#include "engine/core/sequencer.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "engine/core/game_object.h"

namespace nw {

namespace {
// Size classes of 64 bytes up to 2 KiB; larger frames go to the heap directly.
constexpr std::size_t kClass = 64;
constexpr std::size_t kClasses = 32;
struct FreeNode {
    FreeNode* next;
};
std::array<FreeNode*, kClasses> gFree{};

std::size_t classOf(std::size_t size) {
    return (size + kClass - 1) / kClass;
}
}  // namespace

void* Sequence::promise_type::operator new(std::size_t size) {
    const std::size_t c = classOf(size);
    if (c < kClasses) {
        if (FreeNode* n = gFree[c]) {
            gFree[c] = n->next;
            return n;
        }
        return ::operator new(c* kClass);
    }
    return ::operator new(size);
}

void Sequence::promise_type::operator delete(void* p, std::size_t size) noexcept {
    const std::size_t c = classOf(size);
    if (c < kClasses) {
        auto* n = static_cast<FreeNode*>(p);
        n->next = gFree[c];
        gFree[c] = n;
        return;
    }
    ::operator delete(p);
}

void Sequence::promise_type::unhandled_exception() noexcept {
    std::fputs("nightwail: a timed sequence threw an exception\n", stderr);
    std::abort();
}

void WaitAwaiter::await_suspend(Sequence::Handle h) const noexcept {
    auto& p = h.promise();
    const Sequencer* s = p.sequencer;
    p.timedWait = seconds > 0;
    p.wakeTime = p.timedWait ? p.clock + seconds : (s ? s->now() : 0.0);
    p.wakeFrame = (s ? s->frame() : 0) + 1;
}

void Sequencer::start(Sequence seq, GameObject* owner, const char* name) {
    Sequence::Handle h = seq.release();
    if (!h) return;
    h.promise().sequencer = this;
    h.promise().clock = time_;
    h.resume();
    // Finished already, or its object was switched off before its first wait.
    if (h.done() || (owner && !owner->activeInHierarchy())) {
        h.destroy();
        return;
    }
    entries_.push_back({h, owner, name, false});
}

void Sequencer::resume(double gameTime, unsigned long long frame) {
    time_ = gameTime;
    frame_ = frame;
    ++resuming_;
    // Sequences started during this pass wait at least until the next frame, so only the
    // entries present now are looked at.
    const std::size_t n = entries_.size();
    // A tiny tolerance keeps waits that add up to a round figure (0.6 + 0.5 + ...) from
    // slipping a frame through floating-point sums.
    constexpr double kEps = 1e-6;
    for (std::size_t i = 0; i < n; ++i) {
        Entry& e = entries_[i];
        if (e.stopped || !e.handle) continue;
        auto& p = e.handle.promise();
        if (frame < p.wakeFrame || gameTime + kEps < p.wakeTime) continue;
        // The next wait counts from when this one ended, but from no earlier than the last
        // frame: a wait shorter than a frame cannot pile up a debt to catch up later.
        p.clock = p.timedWait ? std::max(p.wakeTime, lastPass_) : gameTime;
        Sequence::Handle h = e.handle;
        h.resume();  // may start new sequences: entries_ may grow, so e is not used after
        if (h.done()) {
            entries_[i].stopped = true;
        }
    }
    --resuming_;
    lastPass_ = gameTime;
    compact();
}

void Sequencer::stopOwnedBy(const GameObject* owner) {
    for (Entry& e : entries_)
        if (e.owner == owner) e.stopped = true;
    if (!resuming_) compact();
}

void Sequencer::compact() {
    auto it = std::remove_if(entries_.begin(), entries_.end(), [](Entry& e) {
        if (!e.stopped) return false;
        // A stopped sequence is suspended at a wait (or finished); destroying it is safe.
        // The one that is running right now is never marked here while it runs: it is
        // marked stopped by its own object's deactivation, and the pass ends before this.
        if (e.handle) e.handle.destroy();
        return true;
    });
    entries_.erase(it, entries_.end());
}

void Sequencer::clear() {
    for (Entry& e : entries_)
        if (e.handle) e.handle.destroy();
    entries_.clear();
}

std::size_t Sequencer::running() const {
    return static_cast<std::size_t>(
        std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) { return !e.stopped; }));
}

}  // namespace nw
