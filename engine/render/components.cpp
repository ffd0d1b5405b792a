/*
 * Ties four scene components to the renderer and does the camera's matrix work. Each describe()
 * binds scene-file names to members, and each onEnable/onDisable pair enters the component in the
 * RenderSystem and takes it out again, so the system's raw pointers cover enabled components only.
 * worldToScreenPoint() chains the two matrix methods.
 */
#include "engine/render/components.h"

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/render/render.h"

namespace nw {

namespace {
RenderSystem* renderSystemOf(const Component& c) {
    // May be null, which is why the callers below test the result before they register or
    // unregister.
    return c.engine().system<RenderSystem>();
}
}  // namespace

// --- Camera --------------------------------------------------------------------------------

void Camera::describe(FieldTable<Camera>& t) {
    t.field("fieldOfView", &Camera::fieldOfView);
    t.field("nearClip", &Camera::nearClip);
    t.field("farClip", &Camera::farClip);
    t.field("depth", &Camera::depth);
    t.field("clearColor", &Camera::clearColor);
    t.field("clearFlags", &Camera::clearFlags);
    t.field("targetTexture", &Camera::targetSize);
    t.field("fog", &Camera::fog);
}

glm::mat4 Camera::viewMatrix() const {
    const Transform& t = transform();
    const vec3 eye = t.position();
    return glm::lookAtLH(eye, eye + t.forward(), t.up());
}

glm::mat4 Camera::projectionMatrix(float aspect) const {
    // At 0 or 180 degrees the projection's tangent term breaks down, so the angle stays within 1
    // to 179.
    const float fov = glm::clamp(fieldOfView, 1.0f, 179.0f) * kDeg2Rad;
    const float n = std::max(nearClip, 1e-4f);
    // Keeps far beyond near, as the projection divides by their difference: near 0.1 with far 0
    // gives a far of 0.1001.
    const float f = std::max(farClip, n * 1.001f);
    return glm::perspectiveLH_NO(fov, aspect > 0 ? aspect : 1.0f, n, f);
}

vec3 Camera::worldToScreenPoint(vec3 world, vec2 viewport) const {
    const vec4 v = viewMatrix() * vec4(world, 1);
    const vec4 clip = projectionMatrix(viewport.x / std::max(viewport.y, 1.0f)) * v;
    // Here w is the depth along the view direction, so a point level with the eye would divide by
    // zero. Behind the camera w is negative and x and y come out mirrored; callers must check that
    // the returned z is positive.
    const float w = std::abs(clip.w) > 1e-6f ? clip.w : 1e-6f;
    // Maps -1..1 to pixels: x/w of 0.5 in an 800 wide viewport gives (0.25 + 0.5) * 800 = 600.
    return {(clip.x / w * 0.5f + 0.5f) * viewport.x, (clip.y / w * 0.5f + 0.5f) * viewport.y, v.z};
}

void Camera::onEnable() {
    // A scene-authored target size gives the camera a texture of its own.
    if (!ownTarget_ && targetSize.x >= 1 && targetSize.y >= 1) {
        // Happens once per camera: later enables find ownTarget_ set and leave target_ alone, so a
        // target set in the meantime survives. Fractions are cut, 320.7 to 320.
        ownTarget_ = std::make_unique<RenderTexture>(static_cast<int>(targetSize.x),
                                                     static_cast<int>(targetSize.y));
        target_ = ownTarget_.get();
    }
    if (auto* rs = renderSystemOf(*this)) rs->add(this);
}
void Camera::onDisable() {
    if (auto* rs = renderSystemOf(*this)) rs->remove(this);
}

// --- MeshRenderer --------------------------------------------------------------------------

void MeshRenderer::describe(FieldTable<MeshRenderer>& t) {
    t.field("mesh", &MeshRenderer::mesh);
    t.field("material", &MeshRenderer::material);
    t.field("materials", &MeshRenderer::materials);
}
void MeshRenderer::onEnable() {
    // Only a warning: the renderer is registered all the same. With both missing, the message
    // names the mesh.
    if (!mesh || (!material && materials.empty()))
        engine().log().warnOnce("render.incomplete." + gameObject().name(),
                                "MeshRenderer on \"" + gameObject().name() + "\" has no " +
                                    (mesh ? "material" : "mesh") + "; it is not drawn");
    if (auto* rs = renderSystemOf(*this)) rs->add(this);
}
void MeshRenderer::onDisable() {
    if (auto* rs = renderSystemOf(*this)) rs->remove(this);
}

// --- Light ---------------------------------------------------------------------------------

void Light::describe(FieldTable<Light>& t) {
    // "kind", not "type": a component's "type" in a scene file is its class name.
    t.field("kind", &Light::kind);
    t.field("color", &Light::color);
    t.field("intensity", &Light::intensity);
    t.field("range", &Light::range);
}
void Light::onEnable() {
    if (auto* rs = renderSystemOf(*this)) rs->add(this);
}
void Light::onDisable() {
    if (auto* rs = renderSystemOf(*this)) rs->remove(this);
}

// --- ScreenOverlay -------------------------------------------------------------------------

void ScreenOverlay::describe(FieldTable<ScreenOverlay>& t) {
    t.field("material", &ScreenOverlay::material);
}
void ScreenOverlay::onEnable() {
    if (auto* rs = renderSystemOf(*this)) rs->add(this);
}
void ScreenOverlay::onDisable() {
    if (auto* rs = renderSystemOf(*this)) rs->remove(this);
}

}  // namespace nw
