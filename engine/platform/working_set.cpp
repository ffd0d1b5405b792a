/*
 * Finds chosen memory mappings of the running process and asks the kernel to drop or prefault
 * their pages. The text of /proc/self/maps is read whole, then cut line by line with string views,
 * and two filters turn the matching lines into address ranges. One path prefaults shared segments.
 * The other checks each library mapping against /proc/self/pagemap before letting its pages go.
 * Failures to open a /proc file come back as 0, and without Linux the entry points that act on the
 * process do nothing.
 */
#include "engine/platform/working_set.h"

#include <charconv>
#include <string>

#if defined(__linux__)
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace nw {

namespace {

std::uintptr_t hex(std::string_view s) {
    // Stays 0 when the text holds no hex digits or the number does not fit, so a garbled address
    // cannot leave a random value.
    std::uintptr_t v = 0;
    std::from_chars(s.data(), s.data() + s.size(), v, 16);
    return v;
}

// The next field of a maps line, spaces skipped; the rest of the line for the path.
std::string_view nextField(std::string_view& rest, bool toEnd) {
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    // find gives npos, the largest value, when no space is left, and min turns that into the end
    // of the line.
    const std::size_t end = toEnd ? rest.size() : std::min(rest.find(' '), rest.size());
    const std::string_view field = rest.substr(0, end);
    rest.remove_prefix(end);
    return field;
}

// One line of /proc/PID/maps: "start-end perms offset device inode path".
struct MapsLine {
    CodeRange range;
    // Views into the maps text, valid only while that text is unchanged; range is a plain copy and
    // may outlive it.
    std::string_view perms, path;
};

// The next line of `maps` (taken off its front) into `line`; false at the end. A line with
// no readable range comes out with an empty one.
bool nextMapsLine(std::string_view& maps, MapsLine& line) {
    if (maps.empty()) return false;
    const std::size_t nl = std::min(maps.find('\n'), maps.size());
    std::string_view rest = maps.substr(0, nl);
    // The newline goes too; min covers a last line without one, where nl + 1 would pass the end.
    maps.remove_prefix(std::min(nl + 1, maps.size()));
    const std::string_view range = nextField(rest, false);
    line.perms = nextField(rest, false);
    // Skips offset, device and inode, which must be consumed for the path to come next.
    for (int i = 0; i < 3; ++i) nextField(rest, false);
    line.path = nextField(rest, true);
    const std::size_t dash = range.find('-');
    line.range = dash == std::string_view::npos
                     ? CodeRange{}
                     : CodeRange{hex(range.substr(0, dash)), hex(range.substr(dash + 1))};
    return true;
}

#if defined(__linux__)
// The text of /proc/self/maps into `text` (its storage reused); false when it cannot be read.
bool readOwnMaps(std::string& text) {
    const int maps = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (maps < 0) return false;
    text.clear();
    char buf[16384];
    for (ssize_t n; (n = ::read(maps, buf, sizeof buf)) > 0;)
        text.append(buf, static_cast<std::size_t>(n));
    ::close(maps);
    return true;
}
#endif

}  // namespace

void codeMappings(std::string_view maps, std::string_view library, std::vector<CodeRange>& out) {
    out.clear();
    // An empty prefix would match every file.
    if (library.empty()) return;
    for (MapsLine line; nextMapsLine(maps, line);) {
        if (line.perms != "r-xp" || line.range.end <= line.range.start || line.path.empty() ||
            line.path.front() != '/')
            continue;
        // The prefix is compared with the file name alone: "/usr/lib/libLLVM-x.so" gives
        // "libLLVM-x.so", which matches "libLLVM".
        const std::string_view file = line.path.substr(line.path.rfind('/') + 1);
        if (file.substr(0, library.size()) == library) out.push_back(line.range);
    }
}

void sharedSegmentMappings(std::string_view maps, std::vector<CodeRange>& out) {
    out.clear();
    for (MapsLine line; nextMapsLine(maps, line);)
        if (line.perms == "rw-s" && line.path.substr(0, 5) == "/SYSV" &&
            line.range.end > line.range.start)
            out.push_back(line.range);
}

std::size_t mapSharedSegmentsNow() {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    std::string text;
    std::vector<CodeRange> ranges;
    if (!readOwnMaps(text)) return 0;
    sharedSegmentMappings(text, ranges);
    std::size_t kb = 0;
    for (const CodeRange& r : ranges)
        if (::madvise(reinterpret_cast<void*>(r.start), r.end - r.start, MADV_POPULATE_WRITE) == 0)
            kb += (r.end - r.start) / 1024;
    return kb;
#else
    return 0;
#endif
}

// Adds to resident without clearing it, so the caller must start it at 0. The count is complete
// only when the result is false, since the first own page ends the scan.
bool holdsOwnPages(const std::uint64_t* entries, std::size_t count, std::size_t& resident) {
    constexpr std::uint64_t kPresent = 1ull << 63, kSwapped = 1ull << 62, kFilePage = 1ull << 61;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint64_t e = entries[i];
        // Tested before the present bit, because a swapped-out page is not present and would
        // otherwise be skipped as absent.
        if (e & kSwapped) return true;
        if (!(e & kPresent)) continue;
        if (!(e & kFilePage)) return true;
        ++resident;
    }
    return false;
}

std::size_t residentKb() {
#if defined(__linux__)
    const int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    char buf[128];
    const ssize_t n = ::read(fd, buf, sizeof buf - 1);
    ::close(fd);
    if (n <= 0) return 0;
    // "size resident shared ..." in pages.
    std::string_view text(buf, static_cast<std::size_t>(n));
    nextField(text, false);
    const std::string_view resident = nextField(text, false);
    std::size_t pages = 0;
    std::from_chars(resident.data(), resident.data() + resident.size(), pages);
    // With 4096-byte pages, 2500 resident pages give 10000 KB.
    return pages * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)) / 1024;
#else
    return 0;
#endif
}

std::size_t releaseIdleCode(std::string_view library) {
#if defined(__linux__)
    // Kept between calls: no allocation once they have grown to fit.
    static std::string text;
    // These buffers are shared by all calls without a lock, so only one thread at a time may be in
    // here.
    static std::vector<CodeRange> ranges;
    static std::vector<std::uint64_t> entries;
    if (!readOwnMaps(text)) return 0;
    codeMappings(text, library, ranges);
    if (ranges.empty()) return 0;
    const int pagemap = ::open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
    if (pagemap < 0) return 0;
    const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    std::size_t releasedKb = 0;
    for (const CodeRange& r : ranges) {
        const std::size_t pages = (r.end - r.start) / page;
        entries.resize(pages);
        const auto bytes = static_cast<ssize_t>(pages * sizeof(std::uint64_t));
        // pagemap holds one 8-byte entry per virtual page: with 4096-byte pages, a start of
        // 0x400000 is page 1024, read from offset 8192.
        const auto offset = static_cast<off_t>(r.start / page * sizeof(std::uint64_t));
        std::size_t resident = 0;
        // A mapping whose pages cannot all be read is left alone.
        if (::pread(pagemap, entries.data(), static_cast<std::size_t>(bytes), offset) != bytes ||
            holdsOwnPages(entries.data(), pages, resident) || resident == 0)
            continue;
        // On a private file mapping this discards the pages, and the next access takes them from
        // the file again. A modified private copy would be lost, hence the check above.
        if (::madvise(reinterpret_cast<void*>(r.start), r.end - r.start, MADV_DONTNEED) == 0)
            releasedKb += resident * page / 1024;
    }
    ::close(pagemap);
    return releasedKb;
#else
    (void)library;
    return 0;
#endif
}

}  // namespace nw
