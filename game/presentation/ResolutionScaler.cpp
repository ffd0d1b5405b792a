/*
 * Creates one reduced-size texture up front, then redirects the camera to it around each render:
 * onPreRender sets it as target, onPostRender clears that again, and onRenderImage copies the
 * picture onward.
 */
#include "game/presentation/ResolutionScaler.h"

#include <algorithm>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"

namespace nw {

glm::ivec2 ResolutionScaler::reducedSize(vec2 screen, float scale) {
    // A large divisor can round a side down to nothing: 100 / 400 = 0.25 gives 0, which is raised
    // to 1 pixel.
    return {std::max(1, roundHalfEven(static_cast<double>(screen.x) / scale)),
            std::max(1, roundHalfEven(static_cast<double>(screen.y) / scale))};
}

void ResolutionScaler::onCreate() {
    CreateTexture();
}

void ResolutionScaler::CreateTexture() {
    float scale = Scale;
    // The negated test also catches NaN, before reducedSize divides by the value.
    if (!(scale > 0)) {
        engine().log().warn("ResolutionScaler on \"" + gameObject().name() +
                            "\": Scale must be above 0; rendering at full size");
        scale = 1;
    }
    const RenderSystem* rs = engine().system<RenderSystem>();
    const vec2 screen = rs ? rs->screenSize() : engine().input().screenSize();
    const glm::ivec2 size = reducedSize(screen, scale);
    // 24-bit depth, 8 bits per colour channel, one sample per pixel.
    texture = std::make_unique<RenderTexture>(size.x, size.y, 24);
    texture->setAntiAliasing(1);
    cameraComponent = gameObject().getComponent<Camera>();
}

void ResolutionScaler::onDisable() {
    if (texture) texture->release();
}

void ResolutionScaler::onPreRender(Camera&) {
    if (cameraComponent) cameraComponent->setTargetTexture(texture.get());
}

void ResolutionScaler::onPostRender(Camera&) {
    if (cameraComponent) cameraComponent->setTargetTexture(nullptr);
}

void ResolutionScaler::onRenderImage(RenderTexture& src, RenderTexture* dst) {
    // Set before the blit, which samples src; smoothing would blur the coarse pixels.
    src.setFilterMode(FilterMode::Point);
    Graphics::blit(src, dst);
}

}  // namespace nw
