#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace nw {

// The software rasteriser compiles its shaders with a JIT compiler whose library is some
// 50 MB of machine code. Starting it and compiling touch most of that, and each page once
// touched stays mapped into the process, though the compiler runs again only when a shader
// variant is new. releaseIdleCode() unmaps those pages: they stay in the system's file
// cache, and a later compile maps back what it runs (a minor page fault, no disk read).
// Only mappings that are executable, private and read-only, of a file whose name starts
// with `library`, and that hold no page of their own (nothing a relocation or a debugger
// wrote) are touched, so no byte of program state can be lost. Returns the kilobytes
// unmapped; 0 where there is no such mapping or no /proc (nothing is done then).
std::size_t releaseIdleCode(std::string_view library);
inline constexpr std::string_view kShaderCompilerLibrary = "libLLVM";

// The process's resident memory in kilobytes (/proc/self/statm), read without allocating;
// 0 where the system does not say.
std::size_t residentKb();

struct CodeRange {
    std::uintptr_t start = 0, end = 0;
};

// The mappings listed in `maps` (the text of /proc/PID/maps) that may hold such code:
// "r-xp", of a file whose name starts with `library`. `out` is cleared first (its storage
// is reused, so that a call every few seconds allocates nothing once it has grown).
void codeMappings(std::string_view maps, std::string_view library, std::vector<CodeRange>& out);

// The mappings listed in `maps` that hold a System V shared memory segment, writable: "rw-s",
// named "/SYSV<key>". On X11 the software rasteriser's picture of the window is one (the
// segment the X server shows it from). `out` is cleared first.
void sharedSegmentMappings(std::string_view maps, std::vector<CodeRange>& out);

// Maps every page of the process's writable System V shared segments into its page tables
// now, as the first write to each would, without writing (MADV_POPULATE_WRITE: no byte
// changes, so it may run while another thread draws into them). The first frame drawn into
// a window's new picture otherwise takes a page fault for each of its pages on the drawing
// threads, some milliseconds of the first frame on a virtual machine. Returns the kilobytes
// mapped; 0 where the system cannot (no /proc, a kernel older than 5.14).
std::size_t mapSharedSegmentsNow();

// Of the entries of /proc/PID/pagemap for one mapping: whether the mapping holds a page of
// its own (resident and not the file's, or swapped out), which must never be let go.
// `resident` counts the pages present.
bool holdsOwnPages(const std::uint64_t* entries, std::size_t count, std::size_t& resident);

}  // namespace nw
