/*
 * Makes a square RGBA image by calling one small colour function for each pixel. generateTexture
 * checks the whole recipe first, laying its entries over the defaults of the chosen row in kGens,
 * and then runs that row's function at the pixel centres, clamps the colour and stores it as
 * bytes. The functions draw their randomness from hash3, through rand01, valueNoise, fbm and
 * cellNoise, so a pixel depends on its position and the recipe alone and not on the order of
 * calls. The noise wraps its lattice indices, which is what lets patterns built on it meet at the
 * edges.
 */
#include "engine/render/texture_gen.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "engine/core/math.h"

namespace nw {

namespace {

using RGB = vec3;

// Unsigned arithmetic wraps by definition, so the result is the same on every machine. Changing a
// constant or shift here changes the pixels of nearly every generator, which calls for a new
// kTextureGenVersion.
std::uint32_t hash3(std::uint32_t x, std::uint32_t y, std::uint32_t seed) {
    std::uint32_t h = x * 0x8da6b343u ^ y * 0xd8163841u ^ seed * 0xcb1ab31fu;
    h ^= h >> 15;
    h *= 0x2c1b3c6du;
    h ^= h >> 12;
    h *= 0x297a2d39u;
    h ^= h >> 15;
    return h;
}
// 0..1 from a lattice point.
float rand01(int x, int y, std::uint32_t seed) {
    // Dropping 8 bits leaves 24, which a float holds exactly; divided by 2^24 the largest result
    // is 16777215 / 16777216, still below 1. The full 32 bits could round up to 1.
    return static_cast<float>(
               hash3(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), seed) >> 8) /
           16777216.0f;
}
// C++ gives % the sign of the dividend, so a plain remainder would leave negatives: for v = -1,
// period = 4 it is -1, then 3 after the addition, and 3 in the end. The period must be above zero.
int wrap(int v, int period) {
    return ((v % period) + period) % period;
}
// The slope is zero at 0 and 1, so neighbouring noise cells join without a crease.
float smooth(float t) {
    return t * t * (3 - 2 * t);
}

// Value noise on a lattice that repeats every `px` by `py` cells; x, y in cells.
float valueNoise(float x, float y, int px, int py, std::uint32_t seed) {
    const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    const float fx = smooth(x - static_cast<float>(x0)), fy = smooth(y - static_cast<float>(y0));
    // Wrapping the corners closes the tile: with px = 4 and x = 3.5 the corners are 3 and 4, and 4
    // becomes 0, the corner the left edge starts from.
    const auto v = [&](int i, int j) { return rand01(wrap(i, px), wrap(j, py), seed); };
    const float a = v(x0, y0), b = v(x0 + 1, y0), c = v(x0, y0 + 1), d = v(x0 + 1, y0 + 1);
    return glm::mix(glm::mix(a, b, fx), glm::mix(c, d, fx), fy);
}

// Fractal noise over the unit square u, v in [0, 1), tiling, `cx` by `cy` cells at the
// coarsest octave. 0..1.
float fbm(float u, float v, int cx, int cy, int octaves, std::uint32_t seed) {
    // Dividing by norm brings the sum back to 0..1 whatever the number of octaves: four of them
    // weigh 0.5 + 0.25 + 0.125 + 0.0625 = 0.9375. At least one octave is needed, or this divides
    // zero by zero.
    float sum = 0, amp = 0.5f, norm = 0;
    for (int o = 0; o < octaves; ++o) {
        sum += amp * valueNoise(u * static_cast<float>(cx), v * static_cast<float>(cy), cx, cy,
                                seed + 101u * o);
        norm += amp;
        amp *= 0.5f;
        // The counts serve as both frequency and repeat period, so they double together and each
        // octave still fits a whole number of cells in the tile.
        cx *= 2;
        cy *= 2;
    }
    return sum / norm;
}

// Distance to the nearest and second nearest feature point of a tiling cell grid
// (n by n cells over the unit square), and the id of the nearest cell.
struct Cells {
    // Measured in cells, not in texture units, so thresholds on them keep their proportion to a
    // cell at any scale.
    float d1, d2;
    std::uint32_t id;
};
Cells cellNoise(float u, float v, int n, std::uint32_t seed) {
    const float x = u * static_cast<float>(n), y = v * static_cast<float>(n);
    const int cx = static_cast<int>(std::floor(x)), cy = static_cast<int>(std::floor(y));
    // Larger than any distance within the 3 by 3 block searched below (under 3), so the first
    // point tested always replaces it.
    Cells r{9, 9, 0};
    for (int j = -1; j <= 1; ++j)
        for (int i = -1; i <= 1; ++i) {
            const int gx = cx + i, gy = cy + j;
            const int wx = wrap(gx, n), wy = wrap(gy, n);
            // The random offset comes from the wrapped cell but the position from the unwrapped
            // one. With n = 8, the cell right of column 7 takes the offset of column 0 yet sits at
            // x = 8, so distances stay right across the edge.
            const float px = static_cast<float>(gx) + rand01(wx, wy, seed);
            const float py = static_cast<float>(gy) + rand01(wx, wy, seed + 7);
            const float d = std::hypot(px - x, py - y);
            if (d < r.d1) {
                // The old nearest point becomes the second nearest, so this must come before d1 is
                // overwritten.
                r.d2 = r.d1;
                r.d1 = d;
                r.id = hash3(static_cast<std::uint32_t>(wx), static_cast<std::uint32_t>(wy),
                             seed + 13);
            } else if (d < r.d2) {
                r.d2 = d;
            }
        }
    return r;
}

// size and seed keep these defaults when the recipe leaves them out; c and scale are set from the
// generator's row before the recipe is read.
struct Params {
    int size = 64;
    std::uint32_t seed = 1;
    std::array<RGB, 3> c;
    int scale = 4;
};

using Gen = RGB (*)(float u, float v, int x, int y, const Params& p);

RGB genSolid(float, float, int, int, const Params& p) {
    return p.c[0];
}

RGB genNoise(float u, float v, int, int, const Params& p) {
    return glm::mix(p.c[0], p.c[1], fbm(u, v, p.scale, p.scale, 4, p.seed));
}

// The parity of the summed cell indices picks the colour: at scale 8, u = 0.3, v = 0.1 gives 2 +
// 0, even, so c[0]; u = 0.4 gives 3 + 0, so c[1].
RGB genChecker(float u, float v, int, int, const Params& p) {
    const int i = static_cast<int>(u * static_cast<float>(p.scale)) +
                  static_cast<int>(v * static_cast<float>(p.scale));
    return (i & 1) ? p.c[1] : p.c[0];
}

RGB genPlanks(float u, float v, int, int y, const Params& p) {
    // Horizontal boards, each with its own shade, long grain and a dark seam below it;
    // the boards' end joints are staggered.
    const float row = v * static_cast<float>(p.scale);
    const int board = static_cast<int>(row);
    const float inRow = row - static_cast<float>(board);
    const float shift = rand01(board, 0, p.seed);
    const float along = u + shift;
    // Each board has two pieces, and wrapping keeps a piece whole across the edge: with shift 0.7,
    // u = 0 gives floor(1.4) = 1, and u near 1 gives floor(3.4) = 3, which wraps to 1 as well.
    const int piece = wrap(static_cast<int>(std::floor(along * 2)), 2);
    const float tint = rand01(board, piece, p.seed + 3);
    // Few cells across and many down stretch the noise into grain along the board.
    const float grain = fbm(u, v, 2, p.scale * 8, 3, p.seed + 5);
    RGB c = glm::mix(p.c[0], p.c[1], 0.25f + 0.5f * tint) * (0.8f + 0.4f * grain);
    // A scale larger than the size would make this 0, and the remainder below would divide by
    // zero. With size 64 and scale 4 it is 16, putting seams on rows 0, 16, 32 and 48.
    const int rowPixels = std::max(1, p.size / p.scale);
    if (y % rowPixels == 0 || inRow < 0.5f / static_cast<float>(rowPixels)) c = p.c[2];
    const float joint = along * 2 - std::floor(along * 2);
    // joint advances by 2 / size from one pixel to the next, so a joint is at most one pixel wide.
    if (joint < 1.0f / static_cast<float>(p.size)) c = p.c[2];
    return c;
}

RGB genBark(float u, float v, int, int, const Params& p) {
    // One cell down means both rows of corners wrap to the same one, so the coarsest octave does
    // not vary along v; this draws the vertical streaks.
    const float streak = fbm(u, v, p.scale * 4, 1, 4, p.seed);
    const float crack = fbm(u, v, p.scale * 2, 2, 3, p.seed + 9);
    RGB c = glm::mix(p.c[0], p.c[1], streak);
    if (crack < 0.38f) c = p.c[2];
    return c;
}

RGB genGrass(float u, float v, int x, int y, const Params& p) {
    const float n = fbm(u, v, p.scale, p.scale, 4, p.seed);
    RGB c = glm::mix(p.c[0], p.c[1], n);
    // Keyed by pixel rather than by u and v: about 8% of the pixels become specks, and they stay
    // one pixel large at every size.
    if (rand01(x, y, p.seed + 17) > 0.92f) c = p.c[2];
    return c;
}

RGB genGravel(float u, float v, int, int, const Params& p) {
    const Cells cl = cellNoise(u, v, p.scale * 2, p.seed);
    const float shade = static_cast<float>(cl.id & 255u) / 255.0f;
    RGB c = glm::mix(p.c[0], p.c[1], shade);
    // The two distances are equal on the border between two cells, so a small difference marks a
    // band along it.
    if (cl.d2 - cl.d1 < 0.12f) c = p.c[2];  // gaps between the stones
    return c;
}

RGB genRust(float u, float v, int x, int y, const Params& p) {
    const float blotch = fbm(u, v, p.scale, p.scale, 5, p.seed);
    RGB c = p.c[0] * (0.85f + 0.3f * fbm(u, v, 1, p.scale * 8, 2, p.seed + 3));
    // The rust fades in rather than starting at a hard edge: nothing at 0.5, half at 0.6, full
    // from 0.7 up.
    if (blotch > 0.5f) c = glm::mix(c, p.c[1], std::min(1.0f, (blotch - 0.5f) * 5));
    if (rand01(x, y, p.seed + 5) > 0.96f) c = p.c[2];
    return c;
}

RGB genWater(float u, float v, int, int, const Params& p) {
    const float n = fbm(u, v, p.scale, p.scale, 3, p.seed);
    // The sine makes scale * 2 whole turns over the height, 4 at scale 2, so it meets itself at
    // the edge. The noise only shifts the phase, by up to two turns, and tiles too.
    const float wave =
        0.5f + 0.5f * std::sin((v * static_cast<float>(p.scale) * 2 + n * 2) * 6.2831853f);
    RGB c = glm::mix(p.c[0], p.c[1], wave * 0.6f);
    if (wave > 0.93f) c = p.c[2];
    return c;
}

RGB genStatic(float, float, int x, int y, const Params& p) {
    RGB c = glm::mix(p.c[0], p.c[1], rand01(x, y, p.seed));
    // Sizes are powers of two from 4 up, so the four-row rhythm carries on over the edge.
    if (y % 4 == 0) c *= 0.7f;  // scan lines
    return c;
}

RGB genAsphalt(float u, float v, int x, int y, const Params& p) {
    RGB c = p.c[0] * (0.85f + 0.3f * fbm(u, v, p.scale, p.scale, 3, p.seed));
    // One draw decides both kinds of speck, so the light ones (about 10%) and the dark ones (about
    // 4%) never compete for a pixel.
    const float r = rand01(x, y, p.seed + 1);
    if (r > 0.9f) c = p.c[1];
    if (r < 0.04f) c = p.c[2];
    return c;
}

RGB genLeaves(float u, float v, int, int, const Params& p) {
    const Cells cl = cellNoise(u, v, p.scale * 3, p.seed);
    const float shade = static_cast<float>(cl.id & 255u) / 255.0f;
    // The colour roles differ from the other cell pattern: the leaves range from c[1] to c[2], and
    // c[0] is the gap, where the nearest point is far away.
    RGB c = glm::mix(p.c[1], p.c[2], shade);
    if (cl.d1 > 0.55f) c = p.c[0];  // dark gaps between the leaves
    return c;
}

RGB genMetal(float u, float v, int, int y, const Params& p) {
    const float brush = fbm(u, v, 1, p.size / 2, 2, p.seed);
    RGB c = glm::mix(p.c[0], p.c[1], brush);
    // Kept at 1 or more for the remainder below, as in genPlanks. Size 64 and scale 2 give panel
    // lines on rows 0 and 32.
    const int panel = std::max(1, p.size / p.scale);
    if (y % panel == 0) c = p.c[2];
    return c;
}

RGB genBricks(float u, float v, int, int, const Params& p) {
    const float rowf = v * static_cast<float>(p.scale * 2);
    const int row = static_cast<int>(rowf);
    // Odd rows are shifted by half a brick. There are scale * 2 rows, an even number, so the bond
    // continues from the top edge to the bottom one.
    const float colf = u * static_cast<float>(p.scale) + (row & 1 ? 0.5f : 0.0f);
    const int col = static_cast<int>(std::floor(colf));
    const float fu = colf - static_cast<float>(col), fv = rowf - static_cast<float>(row);
    const float px = 1.0f / static_cast<float>(p.size);
    // Both limits are 1.5 pixels, given in brick units: a brick is size / scale pixels wide but
    // only half that high, hence the doubled factor for fv.
    if (fu < px * static_cast<float>(p.scale) * 1.5f ||
        fv < px * static_cast<float>(p.scale) * 3.0f)
        return p.c[2];
    // In a shifted row the last half brick has col equal to scale; wrapped to 0 it takes the tint
    // of the half brick at the left edge, which is the rest of it.
    const float tint = rand01(wrap(col, p.scale), row, p.seed);
    return glm::mix(p.c[0], p.c[1], tint) *
           (0.85f + 0.3f * fbm(u, v, p.scale * 2, p.scale * 2, 2, p.seed));
}

RGB genDirt(float u, float v, int x, int y, const Params& p) {
    RGB c = glm::mix(p.c[0], p.c[1], fbm(u, v, p.scale, p.scale, 5, p.seed));
    if (rand01(x, y, p.seed + 2) > 0.95f) c = p.c[2];
    return c;
}

RGB genConcrete(float u, float v, int x, int y, const Params& p) {
    RGB c = glm::mix(p.c[0], p.c[1], fbm(u, v, p.scale, p.scale, 5, p.seed));
    c *= 0.92f + 0.16f * rand01(x, y, p.seed + 4);
    // The noise passes through 0.5 along winding lines, so a small distance from 0.5 picks out
    // thin cracks rather than blotches.
    const float crack = std::abs(fbm(u, v, 2, 2, 4, p.seed + 8) - 0.5f);
    if (crack < 0.012f) c = p.c[2];
    return c;
}

struct GenInfo {
    std::string_view name;
    Gen gen;
    std::array<RGB, 3> colors;
    int scale;
};

// What each of the three colours means is up to the generator beside it. The order here is the
// order of textureGenerators() and of the list in the unknown generator error.
const GenInfo kGens[] = {
    {"noise", genNoise, {RGB(0.3f), RGB(0.6f), RGB(0.5f)}, 4},
    {"planks",
     genPlanks,
     {RGB(0.36f, 0.25f, 0.16f), RGB(0.55f, 0.40f, 0.26f), RGB(0.14f, 0.09f, 0.06f)},
     4},
    {"bark",
     genBark,
     {RGB(0.22f, 0.16f, 0.11f), RGB(0.38f, 0.29f, 0.20f), RGB(0.10f, 0.07f, 0.05f)},
     4},
    {"grass",
     genGrass,
     {RGB(0.14f, 0.26f, 0.10f), RGB(0.26f, 0.40f, 0.16f), RGB(0.40f, 0.55f, 0.25f)},
     4},
    {"gravel",
     genGravel,
     {RGB(0.35f, 0.34f, 0.32f), RGB(0.58f, 0.56f, 0.52f), RGB(0.16f, 0.15f, 0.14f)},
     4},
    {"rust",
     genRust,
     {RGB(0.42f, 0.42f, 0.44f), RGB(0.50f, 0.24f, 0.10f), RGB(0.30f, 0.14f, 0.06f)},
     3},
    {"water",
     genWater,
     {RGB(0.08f, 0.16f, 0.22f), RGB(0.18f, 0.32f, 0.40f), RGB(0.55f, 0.70f, 0.78f)},
     2},
    {"static", genStatic, {RGB(0.05f), RGB(0.95f), RGB(0.5f)}, 1},
    {"asphalt",
     genAsphalt,
     {RGB(0.20f, 0.20f, 0.21f), RGB(0.30f, 0.30f, 0.31f), RGB(0.12f, 0.12f, 0.13f)},
     8},
    {"leaves",
     genLeaves,
     {RGB(0.04f, 0.08f, 0.03f), RGB(0.12f, 0.26f, 0.09f), RGB(0.24f, 0.40f, 0.14f)},
     3},
    {"metal",
     genMetal,
     {RGB(0.45f, 0.47f, 0.50f), RGB(0.62f, 0.64f, 0.67f), RGB(0.25f, 0.26f, 0.28f)},
     2},
    {"bricks",
     genBricks,
     {RGB(0.45f, 0.20f, 0.14f), RGB(0.60f, 0.30f, 0.20f), RGB(0.55f, 0.52f, 0.48f)},
     4},
    {"dirt",
     genDirt,
     {RGB(0.22f, 0.16f, 0.10f), RGB(0.36f, 0.27f, 0.17f), RGB(0.45f, 0.40f, 0.32f)},
     4},
    {"concrete",
     genConcrete,
     {RGB(0.42f, 0.42f, 0.40f), RGB(0.58f, 0.58f, 0.55f), RGB(0.22f, 0.22f, 0.21f)},
     4},
    {"checker", genChecker, {RGB(0.0f), RGB(1.0f), RGB(0.5f)}, 8},
    {"solid", genSolid, {RGB(1.0f), RGB(1.0f), RGB(1.0f)}, 1},
};

// A fourth number is accepted but not read. On failure out may already hold the first components.
// The range is not checked here; generateTexture clamps the finished colour.
bool readRgb(const nlohmann::json& j, RGB& out) {
    if (!j.is_array() || j.size() < 3 || j.size() > 4) return false;
    for (int i = 0; i < 3; ++i) {
        if (!j[static_cast<std::size_t>(i)].is_number()) return false;
        out[i] = j[static_cast<std::size_t>(i)].get<float>();
    }
    return true;
}

}  // namespace

const std::vector<std::string_view>& textureGenerators() {
    // Built once, on the first call. The views point at string literals, so they stay valid for
    // the whole run.
    static const std::vector<std::string_view> names = [] {
        std::vector<std::string_view> v;
        for (const GenInfo& g : kGens) v.push_back(g.name);
        return v;
    }();
    return names;
}

// Every check comes before the first write to out, so a false return leaves the image as it was.
// The returns use the comma operator: err is assigned, then false is returned.
bool generateTexture(const nlohmann::json& recipe, TextureImage& out, std::string& err) {
    if (!recipe.is_object()) return err = "a texture recipe must be an object", false;
    const auto gj = recipe.find("generator");
    if (gj == recipe.end() || !gj->is_string())
        return err = "\"generator\" must name a generator", false;
    const std::string name = gj->get<std::string>();
    const GenInfo* info = nullptr;
    for (const GenInfo& g : kGens)
        if (g.name == name) info = &g;
    if (!info) {
        err = "unknown generator \"" + name + "\" (one of";
        for (const GenInfo& g : kGens) err += std::string(" ") + std::string(g.name);
        return err += ")", false;
    }
    Params p;
    std::optional<vec2> alpha;  // by brightness, from black to white; opaque without it
    // The generator's own values go in first, so a recipe overrides only what it names.
    p.c = info->colors;
    p.scale = info->scale;
    for (const auto& [key, value] : recipe.items()) {
        if (key == "generator") continue;
        if (key == "size") {
            if (!value.is_number_integer()) return err = "\"size\" must be a whole number", false;
            p.size = value.get<int>();
            // A power of two shares no bit with the number below it: 64 & 63 is 0, while 48 & 47
            // is 32 and is refused.
            if (p.size < 4 || p.size > 1024 || (p.size & (p.size - 1)) != 0)
                return err = "\"size\" must be a power of two from 4 to 1024", false;
        } else if (key == "seed") {
            if (!value.is_number_integer()) return err = "\"seed\" must be a whole number", false;
            // The conversion keeps the low 32 bits, so negative seeds work too: -1 becomes
            // 4294967295.
            p.seed = static_cast<std::uint32_t>(value.get<long long>());
        } else if (key == "scale") {
            if (!value.is_number_integer() || value.get<int>() < 1 || value.get<int>() > 256)
                return err = "\"scale\" must be a whole number from 1 to 256", false;
            p.scale = value.get<int>();
        } else if (key == "colors") {
            if (!value.is_array() || value.empty() || value.size() > 3)
                return err = "\"colors\" must be a list of one to three [r, g, b] colours", false;
            // A shorter list replaces only the first colours; the others stay the generator's.
            for (std::size_t i = 0; i < value.size(); ++i)
                if (!readRgb(value[i], p.c[i]))
                    return err = "\"colors\" item " + std::to_string(i) + " must be [r, g, b]",
                           false;
        } else if (key == "alpha") {
            if (!value.is_array() || value.size() != 2 || !value[0].is_number() ||
                !value[1].is_number())
                return err = "\"alpha\" must be [dark, bright], each 0 to 1", false;
            // Numbers outside 0 to 1 are clamped, not refused.
            alpha = {glm::clamp(value[0].get<float>(), 0.0f, 1.0f),
                     glm::clamp(value[1].get<float>(), 0.0f, 1.0f)};
        } else {
            return err = "unknown entry \"" + key + "\"", false;
        }
    }
    out.width = out.height = p.size;
    // Filling with 255 also sets the alpha of textures whose recipe has no "alpha".
    out.rgba.assign(static_cast<std::size_t>(p.size) * static_cast<std::size_t>(p.size) * 4, 255);
    const float inv = 1.0f / static_cast<float>(p.size);
    for (int y = 0; y < p.size; ++y)
        for (int x = 0; x < p.size; ++x) {
            // Sampling at pixel centres keeps u and v strictly between 0 and 1, so the generators'
            // plain casts to int act as floor. The clamp is needed because several generators
            // brighten by factors above 1.
            const RGB c = glm::clamp(info->gen((static_cast<float>(x) + 0.5f) * inv,
                                               (static_cast<float>(y) + 0.5f) * inv, x, y, p),
                                     RGB(0), RGB(1));
            std::uint8_t* px =
                &out.rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(p.size) +
                           static_cast<std::size_t>(x)) *
                          4];
            for (int i = 0; i < 3; ++i)
                px[i] = static_cast<std::uint8_t>(std::lround(c[i] * 255.0f));
            if (alpha) {
                // The weights add up to 1, so black gives alpha->x and white alpha->y. With [0.2,
                // 1] a brightness of 0.5 gives 0.6, stored as 153.
                const float lum = 0.299f * c.x + 0.587f * c.y + 0.114f * c.z;
                px[3] = static_cast<std::uint8_t>(
                    std::lround(glm::mix(alpha->x, alpha->y, lum) * 255.0f));
            }
        }
    return true;
}

}  // namespace nw
