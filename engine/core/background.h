#pragma once
// Work done alongside the game's own thread while the game starts (reading files, asking
// the system for fonts or a sound device): on a thread of its own that yields to the game's
// whenever both want the same core, so that on a machine of two cores it fills the core the
// game leaves idle instead of taking turns with the game's thread.
#include <future>
#include <type_traits>
#include <utility>

#if defined(__linux__)
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace nw {

template <class F>
auto startBehindTheGame(F&& work) -> std::future<std::invoke_result_t<std::decay_t<F>>> {
    return std::async(std::launch::async, [work = std::forward<F>(work)]() mutable {
#if defined(__linux__)
        // Of this thread only (Linux keeps a nice value per thread); failing is harmless.
        constexpr int kNicer = 10;
        setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), kNicer);
#endif
        return work();
    });
}

}  // namespace nw
