#pragma once
// Procedural textures, made at load from small recipes so that the game ships no pictures.
// A recipe (content/textures/NAME.json):
//   {"generator": "planks", "size": 64, "seed": 3, "colors": [[r, g, b], ...], "scale": 4}
// "size" is the width and height in pixels (a power of two, 4 to 1024), "colors" replace the
// generator's own (each generator reads up to three), "scale" sets how many features
// (boards, bricks, cells...) fit across, and "alpha": [dark, bright] makes the texture
// see-through by brightness (black pixels get the first, white the second, opaque without).
// Everything is deterministic: the same recipe gives the same pixels on every machine, and every
// texture tiles.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace nw {

struct TextureImage {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;  // rows from the bottom up
};

// The generator names: noise, planks, bark, grass, gravel, rust, water, static, asphalt,
// leaves, metal, bricks, dirt, concrete, checker, solid.
const std::vector<std::string_view>& textureGenerators();

// Changes whenever generateTexture makes other pixels from the same recipe: it keys the cache.
constexpr std::uint32_t kTextureGenVersion = 1;

// Makes the image a recipe describes. False with err naming the bad entry.
bool generateTexture(const nlohmann::json& recipe, TextureImage& out, std::string& err);

}  // namespace nw
