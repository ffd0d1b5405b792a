/*
 * Creates GL objects on demand and ties each to the context it was made in. GlHandle stores the
 * context generation beside the object name; Texture and RenderTexture ask live() before each use
 * and build again when the answer is no, from kept pixels or from a kept size. The calls that
 * return GL names therefore need a current context, while sizes, pixels, filter modes and the
 * Material settings work without one.
 */
#include <epoxy/gl.h>

#include "engine/platform/window.h"
#include "engine/render/material.h"

namespace nw {

// --- GlHandle ------------------------------------------------------------------------------

GlHandle::GlHandle(Kind kind, unsigned id)
    : id_(id), generation_(glContextGeneration()), kind_(kind) {}

// A handle made in generation 1 reads as dead once the current generation is 2. Generation 0
// counts as no context, so a handle made then is never live.
bool GlHandle::live() const {
    return id_ != 0 && generation_ != 0 && generation_ == glContextGeneration();
}

// Deletes only in the context that made the object, because a later context may have given the
// same number to something else. The fields are cleared either way, so a second call does nothing.
void GlHandle::reset() {
    if (live()) {
        const GLuint id = id_;
        switch (kind_) {
            case Kind::Texture:
                glDeleteTextures(1, &id);
                break;
            case Kind::Buffer:
                glDeleteBuffers(1, &id);
                break;
            case Kind::VertexArray:
                glDeleteVertexArrays(1, &id);
                break;
            case Kind::Framebuffer:
                glDeleteFramebuffers(1, &id);
                break;
            case Kind::Renderbuffer:
                glDeleteRenderbuffers(1, &id);
                break;
            case Kind::Program:
                glDeleteProgram(id);
                break;
        }
    }
    id_ = 0;
    generation_ = 0;
}

// --- Texture -------------------------------------------------------------------------------

Texture::Texture(int width, int height, std::vector<std::uint8_t> rgba)
    : width_(width), height_(height), pixels_(std::move(rgba)) {}

Color Texture::pixel(int x, int y) const {
    // An empty texture reads as white, which also keeps the modulo below from dividing by zero.
    if (width_ <= 0 || height_ <= 0) return {1, 1, 1, 1};
    // C++ keeps the sign in a remainder, hence the second step: x = -1 at width 8 gives -1, then
    // 7, and 7 % 8 stays 7.
    x = ((x % width_) + width_) % width_;
    y = ((y % height_) + height_) % height_;
    const std::uint8_t* p =
        &pixels_[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
                  static_cast<std::size_t>(x)) *
                 4];
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

void Texture::setFilterMode(FilterMode f) {
    // Only marks the change, as no context may be current here; glTexture() applies it at the next
    // use.
    if (f != filter_) filterDirty_ = true;
    filter_ = f;
}

// Both paths leave the texture bound to GL_TEXTURE_2D on the active unit, which the filter calls
// below rely on.
unsigned Texture::glTexture() {
    if (!gl_.live()) {
        GLuint id = 0;
        glGenTextures(1, &id);
        gl_ = GlHandle(GlHandle::Kind::Texture, id);
        glBindTexture(GL_TEXTURE_2D, id);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width_, height_, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     pixels_.data());
        glGenerateMipmap(GL_TEXTURE_2D);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
        // A new GL object starts with GL's default filters, so the chosen mode must be sent again
        // even if it has not changed since the last context.
        filterDirty_ = true;
    } else {
        glBindTexture(GL_TEXTURE_2D, gl_.id());
    }
    if (filterDirty_) {
        // Texels stay hard-edged up close; far away the mip levels keep them from sparkling.
        const bool point = filter_ == FilterMode::Point;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, point ? GL_NEAREST : GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                        point ? GL_NEAREST_MIPMAP_NEAREST : GL_LINEAR_MIPMAP_LINEAR);
        filterDirty_ = false;
    }
    return gl_.id();
}

// --- RenderTexture -------------------------------------------------------------------------

RenderTexture::RenderTexture(int width, int height, int depthBits)
    : width_(width < 1 ? 1 : width), height_(height < 1 ? 1 : height), depthBits_(depthBits) {}

// Leaves the new framebuffer bound, so a caller that was drawing elsewhere must bind its own
// target again. Each name goes into its handle straight away, and that assignment also lets go of
// whatever the handle held before.
void RenderTexture::create() {
    GLuint tex = 0, fbo = 0;
    glGenTextures(1, &tex);
    color_ = GlHandle(GlHandle::Kind::Texture, tex);
    glBindTexture(GL_TEXTURE_2D, tex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width_, height_, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // There are no mip levels here, and GL's default minifying filter would need them for the
    // texture to be complete. filter_ plays no part in these settings.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glGenFramebuffers(1, &fbo);
    fbo_ = GlHandle(GlHandle::Kind::Framebuffer, fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
    if (depthBits_ > 0) {
        GLuint rb = 0;
        glGenRenderbuffers(1, &rb);
        depth_ = GlHandle(GlHandle::Kind::Renderbuffer, rb);
        glBindRenderbuffer(GL_RENDERBUFFER, rb);
        // 16 or 24 bits asked for give a 24-bit buffer, 32 gives a float one; 0 skips the depth
        // buffer altogether.
        glRenderbufferStorage(GL_RENDERBUFFER,
                              depthBits_ > 24 ? GL_DEPTH_COMPONENT32F : GL_DEPTH_COMPONENT24,
                              width_, height_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, rb);
    }
}

// The framebuffer goes before the images attached to it. With fbo_ empty, the next request for a
// GL name runs create() again.
void RenderTexture::release() {
    fbo_.reset();
    depth_.reset();
    color_.reset();
}

unsigned RenderTexture::glFramebuffer() {
    if (!fbo_.live()) create();
    return fbo_.id();
}

// Tests the framebuffer, not the texture: create() and release() treat them as a set, so one
// stands for both.
unsigned RenderTexture::glColorTexture() {
    if (!fbo_.live()) create();
    return color_.id();
}

// --- Material ------------------------------------------------------------------------------

namespace {
std::uint64_t gMaterialsMade = 0;
}  // namespace

// Counts up before use, so the first material gets 1 and no material gets 0.
Material::Material() : serial_(++gMaterialsMade) {}

void Material::setTextureOffset(std::string_view name, vec2 offset) {
    if (name == "_MainTex") offset_ = offset;
}

// A name other than "_MainTex" reads as zero, even after setTextureOffset() was called with it.
vec2 Material::textureOffset(std::string_view name) const {
    return name == "_MainTex" ? offset_ : vec2(0, 0);
}

}  // namespace nw
