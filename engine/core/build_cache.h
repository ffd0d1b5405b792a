#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace nw {

class Log;

// A running 64-bit FNV-1a hash, for cache keys and checksums.
class Hasher {
  public:
    Hasher& add(const void* data, std::size_t size);
    Hasher& add(std::string_view s) { return add(s.data(), s.size()); }
    template <class T>
    Hasher& addValue(const T& v) {
        return add(&v, sizeof v);
    }
    std::uint64_t value() const { return h_; }

  private:
    std::uint64_t h_ = 14695981039346656037ull;
};

// Results of slow builds (navigation meshes, synthesised sounds) kept in the data folder's
// "cache" folder, one file per name, keyed by a hash of everything the build reads (the
// content and the builder's format version). An entry is used only when its header, key,
// length and checksum all agree; a stale or damaged one is reported, rebuilt by the caller
// and written over. Writes go through a temporary file renamed into place, so that a
// crash or a second game leaves the old entry or the new one. Without a data folder
// nothing is kept.
//
// A second, read-only folder may come with the game (filled when the game is built): an
// entry missing from the data folder, or stale there, is looked for in it, and trusted only
// on the same checks. Nothing is ever written there.
class BuildCache {
  public:
    void open(std::filesystem::path dataDir, Log* log);
    // The folder of entries that came with the game; empty for none.
    void openShipped(std::filesystem::path dir) { shipped_ = std::move(dir); }
    bool enabled() const { return !dir_.empty() || !shipped_.empty(); }

    // The stored bytes of `name` built from `key`; false (and out empty) when there is none
    // or it cannot be trusted.
    bool load(std::string_view name, std::uint64_t key, std::vector<std::uint8_t>& out) const;
    // Keeps the bytes; false when the folder cannot be written (reported once).
    bool store(std::string_view name, std::uint64_t key, const void* data, std::size_t size);
    std::filesystem::path file(std::string_view name) const;

  private:
    bool loadFrom(const std::filesystem::path& path, std::uint64_t key,
                  std::vector<std::uint8_t>& out) const;

    std::filesystem::path dir_, shipped_;
    Log* log_ = nullptr;
    bool writeFailedReported_ = false;
};

// A picture kept in the cache (a procedural texture, an interface sprite): its size, a few
// numbers that come with it, and its RGBA8 pixels.
struct CachedImage {
    int width = 0, height = 0;
    std::vector<float> extra;
    std::vector<std::uint8_t> rgba;
};
// False when there is no trusted entry, or its size does not add up.
bool loadImage(const BuildCache& cache, std::string_view name, std::uint64_t key,
               std::size_t extraCount, CachedImage& out);
void storeImage(BuildCache& cache, std::string_view name, std::uint64_t key,
                const CachedImage& image);

}  // namespace nw
