#pragma once
// Every heap allocation of the program is counted, so that a benchmark can show that a path
// allocates nothing once warm. Include this in exactly one file of a benchmark program: it
// replaces the global operator new and delete.
#include <cstdlib>
#include <new>

namespace nw::bench {
inline std::size_t gAllocations = 0;
}

// The replacements pair malloc with free; GCC cannot see that across the inlined calls.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
    ++nw::bench::gAllocations;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
