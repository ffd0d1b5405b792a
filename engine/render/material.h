#pragma once
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/core/assets.h"
#include "engine/core/math.h"
#include "engine/render/gl_handle.h"

namespace nw {

enum class FilterMode { Point, Bilinear };

// A picture for materials: 8-bit RGBA pixels, rows from the bottom up. Made at load from a
// recipe (see texture_gen.h), point-filtered and repeating. The GL copy is made on first
// draw; without a GL context a texture is only its pixels.
class Texture : public Asset {
  public:
    static constexpr const char* kKind = "texture";

    Texture() = default;
    Texture(int width, int height, std::vector<std::uint8_t> rgba);

    int width() const { return width_; }
    int height() const { return height_; }
    const std::vector<std::uint8_t>& pixels() const { return pixels_; }
    // The pixel at (x, y) wrapped into the texture, as 0..1 colour.
    Color pixel(int x, int y) const;
    FilterMode filterMode() const { return filter_; }
    void setFilterMode(FilterMode f);

    // The GL texture name, made or refreshed now (a GL context must be current).
    unsigned glTexture();

  private:
    int width_ = 0, height_ = 0;
    std::vector<std::uint8_t> pixels_;
    FilterMode filter_ = FilterMode::Point;
    GlHandle gl_;
    bool filterDirty_ = true;
};

// An image that cameras render into and blits copy from: colour (8 bits per channel) and an
// optional depth buffer. A plain object; its GL objects are made on first use.
class RenderTexture {
  public:
    RenderTexture(int width, int height, int depthBits = 24);
    RenderTexture(const RenderTexture&) = delete;
    RenderTexture& operator=(const RenderTexture&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    int depthBits() const { return depthBits_; }
    FilterMode filterMode() const { return filter_; }
    void setFilterMode(FilterMode f) { filter_ = f; }
    // Samples per pixel; 1 is no multisampling. The renderer draws every target with one
    // sample (the game asks for no more).
    int antiAliasing() const { return antiAliasing_; }
    void setAntiAliasing(int samples) { antiAliasing_ = samples < 1 ? 1 : samples; }

    // GL framebuffer and colour texture, made now if needed (a GL context must be current).
    unsigned glFramebuffer();
    unsigned glColorTexture();
    bool created() const { return fbo_.live(); }
    // Lets the GL objects go, and their memory with them; they are made again, the same
    // size, when next asked for (their pixels then undefined until drawn).
    void release();

  private:
    void create();
    int width_, height_, depthBits_;
    FilterMode filter_ = FilterMode::Bilinear;
    int antiAliasing_ = 1;
    GlHandle color_, depth_, fbo_;
};

enum class MaterialKind { Lit, Unlit, Transparent };
// How texture coordinates are found: from the mesh, or from the world position (projected
// along the surface's main axis, tiling per metre), so scaled boxes keep their texel size.
enum class UvMapping { Mesh, World };

// Colour, main texture and how it is drawn. Shared: every renderer that names
// "asset:material/rust" draws with this one object, so a colour change shows on all of
// them. Materials are made afresh for each scene, so the game's changes end with it.
class Material : public Asset {
  public:
    static constexpr const char* kKind = "material";

    Material();
    Material(const Material&) = delete;
    Material& operator=(const Material&) = delete;

    MaterialKind kind = MaterialKind::Lit;
    UvMapping mapping = UvMapping::Mesh;

    Color color() const { return color_; }
    void setColor(Color c) { color_ = c; }
    Texture* mainTexture() const { return texture_.get(); }
    void setMainTexture(std::shared_ptr<Texture> t) { texture_ = std::move(t); }
    // Offsets by texture property name; "_MainTex" is the main texture, other names are
    // accepted and ignored (this renderer has no other texture slots).
    void setTextureOffset(std::string_view name, vec2 offset);
    vec2 textureOffset(std::string_view name) const;
    vec2 mainTextureOffset() const { return offset_; }
    void setMainTextureOffset(vec2 o) { offset_ = o; }
    vec2 mainTextureScale() const { return scale_; }
    void setMainTextureScale(vec2 s) { scale_ = s; }
    // Counts the materials made in this run, this one's number. The renderer batches by it
    // rather than by address: addresses vary between runs, and where two surfaces meet at
    // one depth the batch drawn last shows, so a headless picture would vary with them.
    std::uint64_t serial() const { return serial_; }

  private:
    std::uint64_t serial_;
    Color color_{1, 1, 1, 1};
    std::shared_ptr<Texture> texture_;
    vec2 offset_{0, 0};
    vec2 scale_{1, 1};
};

}  // namespace nw
