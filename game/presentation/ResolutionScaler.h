#pragma once
#include <memory>

#include "engine/core/component.h"
#include "engine/core/fields.h"
#include "engine/render/render.h"

namespace nw {

// On a camera: renders the scene at a fraction of the screen's resolution and enlarges it
// to the screen with nearest-neighbour filtering, so the picture shows coarse pixels. The
// target keeps the size it got on creation; a later change of the screen size (a device
// turned over) is not followed, by design.
class ResolutionScaler : public Component {
  public:
    float Scale = 2;                    // divisor of the screen size (2: half width and height)
    Camera* cameraComponent = nullptr;  // the camera of this object, taken on creation
    std::unique_ptr<RenderTexture> texture;  // the reduced-size target, made on creation

    static void describe(FieldTable<ResolutionScaler>& t) {
        t.field("Scale", &ResolutionScaler::Scale);
    }

    // Screen size ÷ scale, each rounded to the nearest whole number with halves to the even
    // one (1081 ÷ 2 = 540.5 gives 540); at least 1.
    static glm::ivec2 reducedSize(vec2 screen, float scale);

    void onCreate() override;
    // A camera switched off (the opening's, once it is over) lets its picture's memory go
    // until it draws again.
    void onDisable() override;
    void onPreRender(Camera& camera) override;
    void onPostRender(Camera& camera) override;
    void onRenderImage(RenderTexture& src, RenderTexture* dst) override;

  private:
    void CreateTexture();
};

}  // namespace nw
