#pragma once
// The renderer's shaders, written in the subset that GLSL 3.30 core and GLSL ES 3.00 share:
// only the first line differs (see shaderHeader in render_system.cpp).

namespace nw::shaders {

inline constexpr const char* kForwardVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
// Per instance: the model matrix by columns, the normal matrix by columns, the colour, and
// the indices of up to four point lights (-1: none).
layout(location = 3) in vec4 iModel0;
layout(location = 4) in vec4 iModel1;
layout(location = 5) in vec4 iModel2;
layout(location = 6) in vec4 iModel3;
layout(location = 7) in vec3 iNormal0;
layout(location = 8) in vec3 iNormal1;
layout(location = 9) in vec3 iNormal2;
layout(location = 10) in vec4 iColor;
layout(location = 11) in vec4 iLights;
uniform mat4 uViewProj;
uniform vec4 uUvTransform;  // xy: tiling, zw: offset
uniform int uWorldUv;       // 1: coordinates from the world position, per metre
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
flat out vec4 vColor;
#if POINT_LIGHTS
// The object's lights, looked up here once a vertex rather than once a pixel: the pixels of a
// triangle share them.
uniform vec4 uPointPos[16];    // xyz position, w = 1 / range
uniform vec3 uPointColor[16];  // colour times intensity
flat out int vLightCount;
flat out vec4 vLightPos[LIGHT_SLOTS];
flat out vec3 vLightColor[LIGHT_SLOTS];
#endif
void main() {
#if POINT_LIGHTS
    vLightCount = LIGHT_SLOTS;
    for (int k = LIGHT_SLOTS - 1; k >= 0; --k) {
        int i = int(iLights[k]);
        if (i < 0) vLightCount = k;
        vLightPos[k] = uPointPos[max(i, 0)];
        vLightColor[k] = uPointColor[max(i, 0)];
    }
#endif
    mat4 model = mat4(iModel0, iModel1, iModel2, iModel3);
    vec4 w = model * vec4(aPos, 1.0);
    vWorld = w.xyz;
    vNormal = normalize(mat3(iNormal0, iNormal1, iNormal2) * aNormal);
    vec2 uv = aUv;
    if (uWorldUv == 1) {
        vec3 an = abs(vNormal);
        uv = (an.y >= an.x && an.y >= an.z) ? w.xz : ((an.x >= an.z) ? w.zy : w.xy);
    }
    vUv = uv * uUvTransform.xy + uUvTransform.zw;
    vColor = iColor;
    gl_Position = uViewProj * w;
}
)";

// Built in variants (see forwardDefines), for both shaders: TEXTURED samples the main texture
// (without one the colour is used as it is), LIT shades by the ambient and the moon,
// POINT_LIGHTS adds the object's point lights, of which LIGHT_SLOTS (2 or 4) are handed from
// the vertices to the pixels: most objects have one or two, and every value a triangle carries
// costs the rasteriser's setup of each triangle. A variant leaves out work that could not
// change its pixels.
inline constexpr const char* kForwardFragment = R"(
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
flat in vec4 vColor;
#if POINT_LIGHTS
flat in int vLightCount;
flat in vec4 vLightPos[LIGHT_SLOTS];
flat in vec3 vLightColor[LIGHT_SLOTS];
#endif
uniform sampler2D uTex;
uniform vec3 uAmbient;
uniform vec3 uMoonDir;    // the way the light travels
uniform vec3 uMoonColor;
uniform vec3 uFogColor;
uniform vec2 uFog;        // start, 1 / (end - start)
uniform vec3 uEye;
out vec4 fragColor;
void main() {
#if TEXTURED
    vec4 albedo = texture(uTex, vUv) * vColor;
#else
    vec4 albedo = vColor;
#endif
    vec3 c = albedo.rgb;
#if LIT
    vec3 n = normalize(vNormal);
    vec3 light = uAmbient + uMoonColor * max(dot(n, -uMoonDir), 0.0);
#if POINT_LIGHTS
    for (int k = 0; k < LIGHT_SLOTS; ++k) {
        if (k >= vLightCount) break;
        vec3 d = vLightPos[k].xyz - vWorld;
        float dist = length(d);
        float a = clamp(1.0 - dist * vLightPos[k].w, 0.0, 1.0);
        light += vLightColor[k] * (a * a) * max(dot(n, d / max(dist, 0.0001)), 0.0);
    }
#endif
    c *= light;
#endif
    float f = clamp((distance(vWorld, uEye) - uFog.x) * uFog.y, 0.0, 1.0);
    fragColor = vec4(mix(c, uFogColor, f), albedo.a);
}
)";

// A full-screen triangle from the vertex id; no vertex buffer.
inline constexpr const char* kOverlayVertex = R"(
out vec2 vUv;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    vUv = p;
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

inline constexpr const char* kOverlayFragment = R"(
in vec2 vUv;
uniform sampler2D uTex;
uniform vec4 uColor;
uniform vec4 uUvTransform;
out vec4 fragColor;
void main() {
    fragColor = texture(uTex, vUv * uUvTransform.xy + uUvTransform.zw) * uColor;
}
)";

// With kOverlayVertex: the texture over the whole target, as its own filtering samples it.
inline constexpr const char* kCopyFragment = R"(
in vec2 vUv;
uniform sampler2D uTex;
out vec4 fragColor;
void main() {
    fragColor = texture(uTex, vUv);
}
)";

// Plain rectangles blended into a picture (the interface's first ones, see ScreenTint), in
// texels; colours premultiplied. With kLineFragment.
inline constexpr const char* kTintVertex = R"(
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec4 aColor;
uniform vec2 uSize;
out vec4 vColor;
void main() {
    vColor = aColor;
    gl_Position = vec4(aPos / uSize * 2.0 - 1.0, 0.0, 1.0);
}
)";

inline constexpr const char* kLineVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec4 aColor;
uniform mat4 uViewProj;
out vec4 vColor;
void main() {
    vColor = aColor;
    gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

inline constexpr const char* kLineFragment = R"(
in vec4 vColor;
out vec4 fragColor;
void main() { fragColor = vColor; }
)";

}  // namespace nw::shaders
