/*
 * Checks the working-set code on two levels. The parsers and the page test get hand-written maps
 * text and page entries, so their answers depend on no machine, while the calls that map and
 * release pages run on real memory of this process. The live tests bring pages in, call the
 * function, then ask the kernel which pages are present and compare the bytes. Where the system
 * refuses the mapping a test needs, the test skips instead of failing.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/shm.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/platform/working_set.h"

namespace nw {
namespace {

TEST(WorkingSet, OnlyTheNamedLibrarysReadOnlyCodeIsACandidate) {
    // A line counts when its permissions are exactly r-xp and the file name itself, not just a
    // directory above it, carries the wanted name. Lines two and ten pass;
    // /opt/libLLVM/lib/libfoo.so does not.
    const std::string maps =
        "7f0000000000-7f0000100000 r--p 00000000 08:01 11 /usr/lib/libLLVM-15.so.1\n"
        "7f0000100000-7f0003000000 r-xp 00100000 08:01 11 /usr/lib/libLLVM-15.so.1\n"
        "7f0003000000-7f0003100000 rw-p 03000000 08:01 11 /usr/lib/libLLVM-15.so.1\n"
        "7f0004000000-7f0004100000 rwxp 00000000 08:01 11 /usr/lib/libLLVM-15.so.1\n"
        "7f0005000000-7f0005100000 r-xs 00000000 08:01 11 /usr/lib/libLLVM-15.so.1\n"
        "7f0006000000-7f0006100000 r-xp 00000000 08:01 12 /usr/lib/libc.so.6\n"
        "7f0007000000-7f0007100000 r-xp 00000000 08:01 13 /opt/libLLVM/lib/libfoo.so\n"
        "7f0008000000-7f0008100000 r-xp 00000000 00:00 0 \n"
        "7f0009000000-7f0009100000 r-xp 00000000 00:00 0 [vdso]\n"
        "7f000a000000-7f000a200000 r-xp 00000000 08:01 14 /usr/lib/libLLVM-14.so.1\n";
    std::vector<CodeRange> out{{1, 2}};  // cleared first
    codeMappings(maps, "libLLVM", out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].start, 0x7f0000100000u);
    EXPECT_EQ(out[0].end, 0x7f0003000000u);
    EXPECT_EQ(out[1].start, 0x7f000a000000u);
    // An empty string is found in every path, so it has to select nothing rather than all code.
    codeMappings(maps, "", out);
    EXPECT_TRUE(out.empty());
    codeMappings("garbage\n\n7f-7e r-xp 0 0 0 /x/libLLVM\n", "libLLVM", out);
    EXPECT_TRUE(out.empty());  // no range, an empty one: nothing to touch
}

TEST(WorkingSet, OnlyWritableSharedSegmentsAreMappedAhead) {
    // A line needs rw-s and a /SYSV path: the first and fifth pass, with or without the deleted
    // mark. The last is refused because its end, 7e, lies below its start, 7f.
    const std::string maps =
        "7f0000000000-7f00003c0000 rw-s 00000000 00:01 5 /SYSV00000000 (deleted)\n"
        "7f0001000000-7f0001100000 r--s 00000000 00:01 6 /SYSV00000000 (deleted)\n"
        "7f0002000000-7f0002100000 rw-s 00000000 00:05 7 /dev/shm/pulse-shm-1\n"
        "7f0003000000-7f0003100000 rw-p 00000000 00:00 0 \n"
        "7f0004000000-7f0004010000 rw-s 00000000 00:01 8 /SYSV0000162e\n"
        "7f-7e rw-s 0 0 0 /SYSV00000000\n";
    std::vector<CodeRange> out{{1, 2}};  // cleared first
    sharedSegmentMappings(maps, out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].start, 0x7f0000000000u);
    EXPECT_EQ(out[0].end, 0x7f00003c0000u);
    EXPECT_EQ(out[1].start, 0x7f0004000000u);
}

// Mapped ahead, a segment's pages are in the page tables and hold what they held.
TEST(WorkingSet, ASharedSegmentMappedAheadKeepsItsBytes) {
    const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    const int id = shmget(IPC_PRIVATE, 8 * page, IPC_CREAT | 0600);
    if (id < 0) GTEST_SKIP() << "no System V shared memory here";
    auto* bytes = static_cast<unsigned char*>(shmat(id, nullptr, 0));
    // Marked for removal now, the segment lives until its last detach, so an early return cannot
    // leave it behind in the system. Doing this before the attach is checked covers a failed
    // attach too.
    shmctl(id, IPC_RMID, nullptr);
    ASSERT_NE(bytes, reinterpret_cast<unsigned char*>(-1));
    std::memset(bytes, 0x5a, page);  // the first page written, the others never touched
    const auto mapped = [&] {
        std::vector<unsigned char> in(8);
        mincore(bytes, 8 * page, in.data());
        std::size_t n = 0;
        // mincore fills one byte per page and defines only the lowest bit, hence the mask.
        for (unsigned char c : in) n += c & 1;
        return n;
    };
    // If all eight pages were already in memory, the count after the call would prove nothing.
    ASSERT_LT(mapped(), 8u);
    const std::size_t kb = mapSharedSegmentsNow();
    if (kb == 0) {
        shmdt(bytes);
        GTEST_SKIP() << "this kernel cannot map pages ahead";
    }
    // At least, not exactly: the call covers the whole process, which may have other segments
    // attached. With 4096-byte pages this one accounts for 32 KB.
    EXPECT_GE(kb, 8 * page / 1024);
    EXPECT_EQ(mapped(), 8u);
    // New System V memory reads as zero, so only the first page may hold 0x5a. The loop stops at
    // the first difference to avoid thousands of failures.
    for (std::size_t i = 0; i < 8 * page; ++i)
        if (bytes[i] != (i < page ? 0x5a : 0)) {
            ADD_FAILURE() << "byte " << i << " changed";
            break;
        }
    shmdt(bytes);
}

TEST(WorkingSet, AMappingWithAPageOfItsOwnIsKept) {
    // The top bits of a /proc/self/pagemap entry: present in memory, swapped out, and backed by a
    // file or shared. A present page without kFile is the process's own copy.
    constexpr std::uint64_t kPresent = 1ull << 63, kSwapped = 1ull << 62, kFile = 1ull << 61;
    struct Case {
        std::vector<std::uint64_t> entries;
        bool own;
        std::size_t resident;
    } cases[] = {
        {{kPresent | kFile, 0, kPresent | kFile}, false, 2},
        {{0, 0}, false, 0},
        {{kPresent | kFile, kPresent}, true, 1},  // a copied-on-write page
        {{kSwapped}, true, 0},                    // only a private page can be swapped
    };
    for (const Case& c : cases) {
        std::size_t resident = 0;
        EXPECT_EQ(holdsOwnPages(c.entries.data(), c.entries.size(), resident), c.own);
        // The resident count has a defined value here only when the mapping holds no page of its
        // own.
        if (!c.own) {
            EXPECT_EQ(resident, c.resident);
        }
    }
}

// A file of a few pages mapped as code is, with a name no library has.
class MappedCode : public ::testing::Test {
  protected:
    void SetUp() override {
        page_ = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        // The process id keeps test runs going on side by side from sharing a file or matching
        // each other's name.
        name_ = "nwcodetest-" + std::to_string(getpid());
        path_ = std::filesystem::temp_directory_path() / name_;
        // The temporary stream closes at the end of this statement, so the bytes are in the file
        // before it is mapped.
        std::ofstream(path_, std::ios::binary) << std::string(4 * page_, 'c');
        fd_ = open(path_.c_str(), O_RDONLY);
        ASSERT_GE(fd_, 0);
    }
    void TearDown() override {
        // TearDown also runs after a failed SetUp or a skipped test, so each resource is checked
        // against its unset value first.
        if (map_ != MAP_FAILED) munmap(map_, 4 * page_);
        if (fd_ >= 0) close(fd_);
        std::filesystem::remove(path_);
    }
    // Maps the file as executable code; false where the system refuses (noexec).
    bool mapCode(int prot) {
        // MAP_PRIVATE lets a test write through a descriptor opened read-only, since the write
        // goes to a private copy. Call this once per test: a second call would lose the first
        // mapping's address.
        map_ = mmap(nullptr, 4 * page_, prot, MAP_PRIVATE, fd_, 0);
        return map_ != MAP_FAILED;
    }
    // The pagemap holds one 8-byte entry per virtual page. For a mapping at 0x10000 with 4096-byte
    // pages, page 1 is entry 16 + 1 = 17, at offset 136. A failed read also gives false, so the
    // tests assert true once before they rely on a false.
    bool resident(std::size_t i) {
        const int pm = open("/proc/self/pagemap", O_RDONLY);
        std::uint64_t e = 0;
        const off_t at =
            static_cast<off_t>((reinterpret_cast<std::uintptr_t>(map_) / page_ + i) * sizeof e);
        const bool ok = pm >= 0 && pread(pm, &e, sizeof e, at) == sizeof e;
        if (pm >= 0) close(pm);
        return ok && (e >> 63);
    }
    char* bytes() { return static_cast<char*>(map_); }

    std::size_t page_ = 0;
    std::string name_;
    std::filesystem::path path_;
    int fd_ = -1;
    void* map_ = MAP_FAILED;
};

TEST_F(MappedCode, CodeTouchedIsUnmappedAndReadsTheSameAfter) {
    if (!mapCode(PROT_READ | PROT_EXEC)) GTEST_SKIP() << "no executable mappings here";
    volatile char sum = 0;
    // One read per page is enough to fault it in; the volatile sum keeps the compiler from
    // dropping the reads.
    for (std::size_t i = 0; i < 4; ++i) sum = static_cast<char>(sum + bytes()[i * page_]);
    ASSERT_TRUE(resident(0));
    EXPECT_EQ(releaseIdleCode(name_), 4 * page_ / 1024);
    EXPECT_FALSE(resident(0));
    EXPECT_EQ(releaseIdleCode(name_), 0u);  // nothing mapped: nothing to tell
    // Reading faults the released pages in from the file again, which is why page 0 is resident on
    // the next line.
    EXPECT_EQ(std::string(bytes(), 4 * page_), std::string(4 * page_, 'c'));
    EXPECT_TRUE(resident(0));
}

TEST_F(MappedCode, CodeWithAWrittenPageIsLeftAlone) {
    // As a relocation or a debugger's breakpoint leaves code: written, then read-only again.
    if (!mapCode(PROT_READ | PROT_WRITE)) GTEST_SKIP() << "cannot map the file";
    // The write gives page 1 a private copy, and this 'w' exists nowhere else: dropping the page
    // would bring back the file's 'c'.
    bytes()[page_ + 7] = 'w';
    // Code must be r-x to be a candidate at all. Left writable, the mapping would be passed over
    // for its permissions and the written page would not be what saves it.
    if (mprotect(map_, 4 * page_, PROT_READ | PROT_EXEC) != 0)
        GTEST_SKIP() << "no executable mappings here";
    ASSERT_TRUE(resident(1));
    // One written page keeps the whole mapping, including its three untouched pages.
    EXPECT_EQ(releaseIdleCode(name_), 0u);
    EXPECT_EQ(bytes()[page_ + 7], 'w');
    EXPECT_TRUE(resident(1));
}

}  // namespace
}  // namespace nw
