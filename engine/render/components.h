#pragma once
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/color_target.h"
#include "engine/core/component.h"
#include "engine/core/fields.h"
#include "engine/core/mesh.h"
#include "engine/render/material.h"

namespace nw {

class RenderSystem;

enum class ClearFlags { Skybox, Color, Depth, Nothing };

// A view into the scene. Every active, enabled camera renders each frame, lowest depth
// first, into its target texture or the screen. Around its render the components on its
// object get onPreRender, onPostRender and, for those that override it, onRenderImage.
class Camera : public Component {
  public:
    float fieldOfView = 60;  // vertical, degrees
    float nearClip = 0.1f;   // metres
    float farClip = 200;     // metres
    float depth = 0;         // render order: lower first, later ones draw over
    Color clearColor{0.05f, 0.06f, 0.09f, 1};
    ClearFlags clearFlags = ClearFlags::Skybox;  // the night sky is the fog colour
    vec2 targetSize{0, 0};  // scene field "targetTexture": [w, h] makes an own target
    bool fog = true;        // false: this camera sees through the scene's fog (a map view)

    static void describe(FieldTable<Camera>& t);

    RenderTexture* targetTexture() const { return target_; }
    // Null renders to the screen.
    void setTargetTexture(RenderTexture* t) { target_ = t; }

    glm::mat4 viewMatrix() const;
    glm::mat4 projectionMatrix(float aspect) const;
    // Screen pixels (origin bottom left) and the distance in front of the camera, for a
    // viewport of that size.
    vec3 worldToScreenPoint(vec3 world, vec2 viewport) const;

    void onEnable() override;
    void onDisable() override;

  private:
    RenderTexture* target_ = nullptr;
    std::unique_ptr<RenderTexture> ownTarget_;
};

// Draws a mesh with a material (or with each of `materials`, in order, when that list is
// given). An animated colour is this renderer's own and does not touch the shared material.
class MeshRenderer : public Component, public ColorTarget {
  public:
    Mesh* mesh = nullptr;
    Material* material = nullptr;
    std::vector<Material*> materials;

    static void describe(FieldTable<MeshRenderer>& t);

    Material* sharedMaterial() const { return materials.empty() ? material : materials.front(); }
    void setAnimatedColor(Color c) override { colorOverride = c; }
    std::optional<Color> colorOverride;

    void onEnable() override;
    void onDisable() override;
};

enum class LightKind { Point, Directional };

// A point light (a lamp, a fire) or a directional light (the moon: it then takes the place
// of the scene's "moonColor" and "moonDirection", shining along the object's forward).
class Light : public Component {
  public:
    LightKind kind = LightKind::Point;
    Color color{1, 0.85f, 0.6f, 1};
    float intensity = 1;
    float range = 10;  // metres; a point light fades to nothing there

    static void describe(FieldTable<Light>& t);
    void onEnable() override;
    void onDisable() override;
};

// Draws its material over the whole screen after every camera and before the interface:
// the monster's glitch. Alpha comes from the material's colour (below 0 transparent, above
// 1 opaque) times its texture.
class ScreenOverlay : public Component {
  public:
    Material* material = nullptr;

    static void describe(FieldTable<ScreenOverlay>& t);
    void onEnable() override;
    void onDisable() override;
};

}  // namespace nw

NW_ENUM_FIELD(nw::ClearFlags, {{"skybox", nw::ClearFlags::Skybox},
                               {"color", nw::ClearFlags::Color},
                               {"depth", nw::ClearFlags::Depth},
                               {"nothing", nw::ClearFlags::Nothing}});
NW_ENUM_FIELD(nw::LightKind,
              {{"point", nw::LightKind::Point}, {"directional", nw::LightKind::Directional}});
