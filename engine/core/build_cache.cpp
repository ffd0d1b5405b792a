/*
 * Keeps blobs of bytes as files, each a fixed header followed by the payload, and hands a blob
 * back only once the header agrees with the file. A load tries the writable folder and then the
 * shipped one; a store goes to the writable folder alone, so it fails until open() has set one.
 * The image functions put a small layout of their own inside such a blob: width and height, the
 * extra floats, then the pixels.
 */
#include "engine/core/build_cache.h"

#include <unistd.h>

#include <cctype>
#include <cstring>
#include <fstream>

#include "engine/core/log.h"

namespace nw {

namespace fs = std::filesystem;

namespace {

constexpr char kMagic[8] = {'N', 'W', 'C', 'A', 'C', 'H', 'E', '1'};

// Written and read as raw memory: 8 + 3 * 8 = 32 bytes in the machine's own byte order. Changing
// the fields calls for a new kMagic, or older files would be misread.
struct Header {
    char magic[8];
    std::uint64_t key;
    std::uint64_t size;
    std::uint64_t checksum;
};

// Names become file names: letters, digits, '-' and '_' kept, anything else '_'.
std::string fileName(std::string_view name) {
    // Two names can meet in one file: "a/b" and "a b" both become "a_b.bin", and then only the key
    // tells their entries apart.
    std::string s(name);
    for (char& c : s)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_')) c = '_';
    return s + ".bin";
}

}  // namespace

Hasher& Hasher::add(const void* data, std::size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) {
        // Byte by byte with no mark between calls, so adding "ab" then "c" gives the same hash as
        // "a" then "bc".
        h_ ^= p[i];
        h_ *= 1099511628211ull;
    }
    return *this;
}

void BuildCache::open(fs::path dataDir, Log* log) {
    dir_ = dataDir.empty() ? fs::path() : dataDir / "cache";
    log_ = log;
}

fs::path BuildCache::file(std::string_view name) const {
    return dir_ / fileName(name);
}

bool BuildCache::load(std::string_view name, std::uint64_t key,
                      std::vector<std::uint8_t>& out) const {
    out.clear();
    if (!dir_.empty() && loadFrom(file(name), key, out)) return true;
    return !shipped_.empty() && loadFrom(shipped_ / fileName(name), key, out);
}

bool BuildCache::loadFrom(const fs::path& path, std::uint64_t key,
                          std::vector<std::uint8_t>& out) const {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;  // never built here
    Header h{};
    // A damaged entry is worth a word; one left from older content is just replaced.
    const auto stale = [&](const char* why) {
        if (log_ && why) log_->warn("cache: " + path.string() + " " + why + "; building it again");
        out.clear();
        return false;
    };
    if (!in.read(reinterpret_cast<char*>(&h), sizeof h) ||
        std::memcmp(h.magic, kMagic, sizeof kMagic) != 0)
        return stale("is not a cache file");
    if (h.key != key) return stale(nullptr);
    std::error_code ec;
    const auto fileSize = fs::file_size(path, ec);
    // Checked before the resize, so that a damaged size field cannot ask for a huge buffer. A
    // payload of 100 bytes needs a file of exactly 132.
    if (ec || fileSize != sizeof h + h.size) return stale("has the wrong length");
    out.resize(static_cast<std::size_t>(h.size));
    if (!in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(out.size())))
        return stale("cannot be read");
    if (Hasher().add(out.data(), out.size()).value() != h.checksum) return stale("is damaged");
    return true;
}

bool BuildCache::store(std::string_view name, std::uint64_t key, const void* data,
                       std::size_t size) {
    if (dir_.empty()) return false;
    std::error_code ec;
    fs::create_directories(dir_, ec);
    const fs::path path = file(name);
    // The process id keeps two running games from writing the same temporary file, and staying in
    // the same folder lets the rename replace the entry in one step.
    const fs::path tmp = path.string() + ".tmp" + std::to_string(::getpid());
    Header h{};
    std::memcpy(h.magic, kMagic, sizeof kMagic);
    h.key = key;
    h.size = size;
    h.checksum = Hasher().add(data, size).value();
    bool ok = false;
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        // The flush is part of the test because a full disk may show only when buffered bytes go
        // out. The enclosing block closes the file before it is renamed.
        ok = out && out.write(reinterpret_cast<const char*>(&h), sizeof h) &&
             out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size)) &&
             out.flush();
    }
    if (ok) {
        fs::rename(tmp, path, ec);
        ok = !ec;
    }
    if (!ok) {
        fs::remove(tmp, ec);
        if (log_ && !writeFailedReported_)
            log_->warn("cache: cannot write " + path.string() +
                       "; slow builds are done again on every load");
        writeFailedReported_ = true;
    }
    return ok;
}

bool loadImage(const BuildCache& cache, std::string_view name, std::uint64_t key,
               std::size_t extraCount, CachedImage& out) {
    std::vector<std::uint8_t> bytes;
    if (!cache.enabled() || !cache.load(name, key, bytes)) return false;
    std::int32_t size[2] = {0, 0};
    // With 3 extra floats the head is 8 + 12 = 20 bytes, so a 2 x 2 picture takes 20 + 16 = 36.
    // The caller must pass the extraCount the picture was stored with.
    const std::size_t head = sizeof size + extraCount * sizeof(float);
    if (bytes.size() < head) return false;
    std::memcpy(size, bytes.data(), sizeof size);
    // Signs come first, since a negative size would turn into a huge one in the cast. Nothing is
    // written to out until these checks pass.
    if (size[0] <= 0 || size[1] <= 0 ||
        bytes.size() - head != std::size_t(size[0]) * std::size_t(size[1]) * 4)
        return false;
    out.width = size[0];
    out.height = size[1];
    out.extra.resize(extraCount);
    if (extraCount > 0)
        std::memcpy(out.extra.data(), bytes.data() + sizeof size, extraCount * sizeof(float));
    out.rgba.assign(bytes.begin() + static_cast<std::ptrdiff_t>(head), bytes.end());
    return true;
}

void storeImage(BuildCache& cache, std::string_view name, std::uint64_t key,
                const CachedImage& image) {
    if (!cache.enabled()) return;
    const std::int32_t size[2] = {image.width, image.height};
    std::vector<std::uint8_t> bytes(sizeof size + image.extra.size() * sizeof(float));
    std::memcpy(bytes.data(), size, sizeof size);
    if (!image.extra.empty())
        std::memcpy(bytes.data() + sizeof size, image.extra.data(),
                    image.extra.size() * sizeof(float));
    bytes.insert(bytes.end(), image.rgba.begin(), image.rgba.end());
    cache.store(name, key, bytes.data(), bytes.size());
}

}  // namespace nw
