#pragma once
// Sprites: the pictures of the user interface (buttons, panels, the joystick, item icons),
// drawn at load time from the shape recipes in content/ui/sprites.json. No art files.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/assets.h"
#include "engine/core/math.h"

namespace nw {

class BuildCache;
class Log;

// "asset:sprite/NAME". Straight (not premultiplied) RGBA8 pixels, row 0 at the bottom.
class Sprite : public Asset {
  public:
    static constexpr const char* kKind = "sprite";

    int width = 0, height = 0;
    // Straight RGBA8, row 0 at the bottom. Empty for a sprite taken from the build cache
    // until the picture is wanted, and let go (releasePixels) once the interface's atlas
    // holds it: a scene keeps only the pixels of the pictures it has not shown yet painted.
    std::vector<std::uint8_t> rgba;
    nlohmann::json recipe;  // what painted it
    void releasePixels() { std::vector<std::uint8_t>().swap(rgba); }
    // Fills rgba when empty: from the cache entry the sprite came from while it still holds
    // them, else painted again from the recipe.
    void ensurePixels();
    const BuildCache* cache = nullptr;  // the entry's cache, name and key; null for none
    std::string cacheName;
    std::uint64_t cacheKey = 0;
    // Nine-slice border in sprite pixels (left, bottom, right, top): those edges keep their
    // size when the image is stretched; zero means the sprite stretches as a whole.
    vec4 border{0, 0, 0, 0};

    // Where the interface's sprite atlas holds it (written by the user-interface system).
    unsigned atlasId = 0;
    int atlasX = -1, atlasY = -1;
    // With a border: whether every premultiplied pixel the stretched middle can sample (the
    // middle and the ring of one pixel around it) is the same, and which (written with
    // atlasX; the interface then draws the middle as that colour without sampling).
    bool plainMiddle = false;
    std::uint8_t middle[4] = {0, 0, 0, 0};
    // With a plain middle: how many more columns or rows of each border (left, bottom,
    // right, top), outward from that ring and across the middle's span, are its colour too
    // (a panel's fill reaching in to its outline), which the interface draws the same way.
    int plainBorder[4] = {0, 0, 0, 0};
};

// The recipe book: sprite name -> shapes. A recipe:
//   "button": {"size": [96, 96], "border": 36,
//              "shapes": [{"roundRect": [2, 2, 94, 94], "radius": 30, "fill": "#20242bf0",
//                          "stroke": "#aab2bd", "width": 3}, ...]}
// Coordinates are sprite pixels with the origin at the bottom left. Shapes, painted in order:
//   roundRect [x0, y0, x1, y1] + radius | rect [x0, y0, x1, y1] | circle [cx, cy, r]
//   ring [cx, cy, r] + width | line [x0, y0, x1, y1] + width (round caps)
//   path [[x, y], ...] + width (+ closed) | polygon [[x, y], ...]
//   arc [cx, cy, r] + from, to (degrees, counter-clockwise from +x) + width
// Each shape has "fill" (a colour, default white) or "stroke" (a colour) with "width"
// (an outline of the shape), and "op": "over" (default) or "erase" (cuts a hole).

// Changes whenever paintSprite makes other pixels from the same recipe: it keys the cache.
constexpr std::uint32_t kSpritePainterVersion = 1;

class SpriteBook {
  public:
    // Reads the book; a missing or broken file is reported once and leaves the book empty,
    // so every sprite falls back to a plain square.
    void load(const std::filesystem::path& file, Log& log);
    void loadJson(const nlohmann::json& doc, const std::string& file, Log& log);
    bool has(std::string_view name) const { return recipes_.contains(name); }
    // Builds the named sprite; null with err set when there is no such recipe. With a cache,
    // a sprite painted before from the same recipe is taken from it, and a new one kept
    // there (unless its recipe has faults, which are then told on every load).
    std::shared_ptr<Sprite> make(std::string_view name, std::string& err, Log& log,
                                 BuildCache* cache = nullptr) const;
    std::vector<std::string> names() const;
    bool loaded() const { return loaded_; }

  private:
    nlohmann::json recipes_ = nlohmann::json::object();
    std::string file_;
    bool loaded_ = false;
};

// Paints one recipe (the value of a book entry) into a sprite. Faulty shapes are reported
// (with the sprite's name) and skipped.
std::shared_ptr<Sprite> paintSprite(const nlohmann::json& recipe, std::string_view name, Log& log);

}  // namespace nw
