#pragma once
#include <cstdint>
#include <utility>

namespace nw {

// Owns one GL object name. It remembers the context it was made in and deletes the object
// only while that context is still live: a window closed first takes its objects with it,
// and a handle from an earlier context reads as empty, so its owner makes it again.
class GlHandle {
  public:
    enum class Kind : std::uint8_t {
        Texture,
        Buffer,
        VertexArray,
        Framebuffer,
        Renderbuffer,
        Program
    };

    GlHandle() = default;
    GlHandle(Kind kind, unsigned id);
    ~GlHandle() { reset(); }
    GlHandle(GlHandle&& o) noexcept
        : id_(std::exchange(o.id_, 0)), generation_(o.generation_), kind_(o.kind_) {}
    GlHandle& operator=(GlHandle&& o) noexcept {
        if (this != &o) {
            reset();
            id_ = std::exchange(o.id_, 0);
            generation_ = o.generation_;
            kind_ = o.kind_;
        }
        return *this;
    }
    GlHandle(const GlHandle&) = delete;
    GlHandle& operator=(const GlHandle&) = delete;

    unsigned id() const { return live() ? id_ : 0; }
    // Made, and made in the context that is current now.
    bool live() const;
    void reset();

  private:
    unsigned id_ = 0;
    std::uint64_t generation_ = 0;
    Kind kind_ = Kind::Texture;
};

}  // namespace nw
