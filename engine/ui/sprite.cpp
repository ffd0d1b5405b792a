/*
 * Turns JSON shape recipes into RGBA8 sprites on the CPU, and hands out named sprites from a book
 * of recipes. SpriteBook::make looks a recipe up and paints it, or takes a cached result.
 * paintSprite builds one signed distance function per shape, and paint blends that shape's
 * coverage over a float raster, which is converted to bytes at the end. A sprite taken from the
 * cache carries its size, border and recipe but no pixels, so ensurePixels must run before its
 * rgba is read.
 */
#include "engine/ui/sprite.h"

#include "engine/core/build_cache.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <sstream>

#include "engine/core/log.h"

namespace nw {

using json = nlohmann::json;

namespace {

// Accepts "#rrggbb", "#rrggbbaa", or an array of three or four numbers, with alpha 1 when it is
// left out. Array components are taken as they are, and paintSprite clamps the finished pixels to
// 0..1.
bool parseColour(const json& j, vec4& out) {
    if (j.is_string()) {
        const std::string s = j.get<std::string>();
        if ((s.size() != 7 && s.size() != 9) || s[0] != '#') return false;
        char* end = nullptr;
        const unsigned long x = std::strtoul(s.c_str() + 1, &end, 16);
        // strtoul stops at the first character that is not hexadecimal, so anything left before
        // the terminator means a malformed colour.
        if (!end || *end) return false;
        const bool alpha = s.size() == 9;
        // With alpha, the lowest byte is shifted out so that both forms share the same channel
        // shifts: "#20242bf0" gives rgb 0x20242b and alpha 0xf0 / 255, about 0.94.
        const unsigned long rgb = alpha ? x >> 8 : x;
        out = vec4(((rgb >> 16) & 255) / 255.0f, ((rgb >> 8) & 255) / 255.0f, (rgb & 255) / 255.0f,
                   alpha ? (x & 255) / 255.0f : 1.0f);
        return true;
    }
    if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
        float c[4] = {1, 1, 1, 1};
        for (std::size_t i = 0; i < j.size(); ++i) {
            if (!j[i].is_number()) return false;
            c[i] = j[i].get<float>();
        }
        out = vec4(c[0], c[1], c[2], c[3]);
        return true;
    }
    return false;
}

// The length must match n exactly: a longer array is refused, not cut short.
bool readNumbers(const json& j, float* out, std::size_t n) {
    if (!j.is_array() || j.size() != n) return false;
    for (std::size_t i = 0; i < n; ++i) {
        if (!j[i].is_number()) return false;
        out[i] = j[i].get<float>();
    }
    return true;
}

bool readPoints(const json& j, std::vector<vec2>& out) {
    if (!j.is_array() || j.size() < 2) return false;
    out.clear();
    for (const json& p : j) {
        float xy[2];
        if (!readNumbers(p, xy, 2)) return false;
        out.emplace_back(xy[0], xy[1]);
    }
    return true;
}

// Projects p onto the line through a and b, then clamps the fraction to 0..1 so that the nearest
// point stays on the segment. Beyond an end the distance is to that end point, which gives lines
// their round caps. When a equals b the fraction is 0 and the result is the distance to that
// point.
float segmentDistance(vec2 p, vec2 a, vec2 b) {
    const vec2 pa = p - a, ba = b - a;
    const float len2 = glm::dot(ba, ba);
    const float h = len2 > 0 ? std::clamp(glm::dot(pa, ba) / len2, 0.0f, 1.0f) : 0.0f;
    return glm::length(pa - ba * h);
}

// Signed distance to a simple polygon: negative inside (even-odd rule).
float polygonDistance(vec2 p, const std::vector<vec2>& v) {
    // Squared distances are compared throughout, with one square root at the end. v must not be
    // empty, since v[0] is read first.
    float d = glm::dot(p - v[0], p - v[0]);
    float s = 1;
    // j trails i by one and starts at the last vertex, so the closing edge is included without
    // repeating the first point.
    for (std::size_t i = 0, j = v.size() - 1; i < v.size(); j = i, ++i) {
        const vec2 e = v[j] - v[i], w = p - v[i];
        const float len2 = glm::dot(e, e);
        const vec2 b = w - e * (len2 > 0 ? std::clamp(glm::dot(w, e) / len2, 0.0f, 1.0f) : 0.0f);
        d = std::min(d, glm::dot(b, b));
        // The sign flips for each edge that a horizontal ray from p crosses. The y test includes
        // one end and excludes the other, so a vertex shared by two edges is not counted twice.
        // For the square (0,0) to (4,4) and p = (2,2), only the right edge passes, so s becomes -1
        // and the result is -2.
        const bool c1 = p.y >= v[i].y, c2 = p.y<v[j].y, c3 = e.x * w.y> e.y * w.x;
        if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
    }
    return s * std::sqrt(d);
}

struct Raster {
    int w, h;
    std::vector<vec4> px;  // straight colour and alpha
};

// Paints coverage of one shape: sdf(p) in pixels, negative inside; bounds limit the loop.
void paint(Raster& c, const std::function<float(vec2)>& sdf, vec4 bounds, vec4 colour, bool stroke,
           float width, bool erase) {
    // Two spare pixels leave room for the soft edge, which reaches half a pixel beyond the shape.
    // Clipping to the raster also makes a shape that lies wholly outside it an empty loop.
    const int x0 = std::max(0, static_cast<int>(std::floor(bounds.x)) - 2);
    const int y0 = std::max(0, static_cast<int>(std::floor(bounds.y)) - 2);
    const int x1 = std::min(c.w, static_cast<int>(std::ceil(bounds.z)) + 2);
    const int y1 = std::min(c.h, static_cast<int>(std::ceil(bounds.w)) + 2);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            // Sampled at the pixel's centre, hence the half pixel offsets.
            float d = sdf(vec2(x + 0.5f, y + 0.5f));
            // Folds the distance around the outline, so the stroke is centred on the edge: with
            // width 3, points up to 1.5 pixels to either side come out negative.
            if (stroke) d = std::fabs(d) - width * 0.5f;
            // Antialiasing as a ramp one pixel wide: d = -0.5 gives full cover, d = 0 gives half,
            // and d = 0.5 gives none.
            const float cover = std::clamp(0.5f - d, 0.0f, 1.0f);
            if (cover <= 0) continue;
            vec4& dst = c.px[static_cast<std::size_t>(y) * c.w + x];
            const float sa = colour.w * cover;
            // Erasing scales only the alpha and leaves the colour alone. The shape's own alpha
            // sets the strength, so the default opaque white removes everything under full cover.
            if (erase) {
                dst.w *= 1 - sa;
                continue;
            }
            // "Over" blending for straight alpha: colours are weighted by their alphas and divided
            // by the resulting alpha. White at half cover on opaque black gives alpha 1 and grey
            // 0.5; on a transparent pixel the shape's colour comes through unchanged.
            const float oa = sa + dst.w * (1 - sa);
            if (oa <= 0) continue;
            const vec3 rgb = (vec3(colour) * sa + vec3(dst) * dst.w * (1 - sa)) / oa;
            dst = vec4(rgb, oa);
        }
}

}  // namespace

std::shared_ptr<Sprite> paintSprite(const json& recipe, std::string_view name, Log& log) {
    auto sprite = std::make_shared<Sprite>();
    const std::string where = "sprite \"" + std::string(name) + "\"";
    float size[2] = {64, 64};
    if (recipe.contains("size") && !readNumbers(recipe["size"], size, 2))
        log.warn(where + ": \"size\" must be [width, height]; using 64 x 64");
    // Fractions are cut off, and each side is held to 1..1024, so the raster has at least one
    // pixel and a bounded size.
    const int w = std::clamp(static_cast<int>(size[0]), 1, 1024);
    const int h = std::clamp(static_cast<int>(size[1]), 1, 1024);
    if (recipe.contains("border")) {
        const json& b = recipe["border"];
        float four[4];
        if (b.is_number())
            sprite->border = vec4(b.get<float>());
        else if (readNumbers(b, four, 4))
            sprite->border = vec4(four[0], four[1], four[2], four[3]);
        else
            log.warn(where + ": \"border\" must be a number or [left, bottom, right, top]");
    }
    // Starts fully transparent, so a recipe without usable shapes gives an invisible sprite.
    Raster c{w, h, std::vector<vec4>(static_cast<std::size_t>(w) * h, vec4(1, 1, 1, 0))};

    const json shapes = recipe.value("shapes", json::array());
    if (!shapes.is_array()) log.warn(where + ": \"shapes\" must be a list");
    for (std::size_t i = 0; shapes.is_array() && i < shapes.size(); ++i) {
        const json& s = shapes[i];
        const std::string at = where + ", shape " + std::to_string(i);
        if (!s.is_object()) {
            log.warn(at + ": expected an object");
            continue;
        }
        vec4 colour(1, 1, 1, 1);
        const bool stroke = s.contains("stroke");
        // A shape is painted once, as an outline or filled, and "stroke" wins when both keys are
        // present. With neither, the colour stays opaque white.
        const json* cj = stroke ? &s["stroke"] : (s.contains("fill") ? &s["fill"] : nullptr);
        if (cj && !parseColour(*cj, colour)) {
            log.warn(at + ": a colour is \"#rrggbb\", \"#rrggbbaa\" or [r, g, b, a]");
            continue;
        }
        const float width = s.value("width", 2.0f);
        const bool erase = s.value("op", std::string("over")) == "erase";

        float n[4];
        std::vector<vec2> pts;
        std::function<float(vec2)> sdf;
        vec4 bounds(0, 0, static_cast<float>(w), static_cast<float>(h));
        // An outline reaches half its width beyond the shape, so padding the bounds by the whole
        // width is enough.
        const float pad = width;
        if (s.contains("roundRect") || s.contains("rect")) {
            if (!readNumbers(s.contains("rect") ? s["rect"] : s["roundRect"], n, 4)) {
                log.warn(at + ": a rectangle is [x0, y0, x1, y1]");
                continue;
            }
            // Corners may be given in any order; sorting them keeps the half size from going
            // negative.
            const vec2 lo(std::min(n[0], n[2]), std::min(n[1], n[3]));
            const vec2 hi(std::max(n[0], n[2]), std::max(n[1], n[3]));
            const vec2 ctr = (lo + hi) * 0.5f, half = (hi - lo) * 0.5f;
            // Limited to half the shorter side: [0, 0, 40, 20] with radius 30 gets radius 10 and
            // becomes a capsule. A plain rectangle has radius 0 unless it names one.
            const float r = std::clamp(s.value("radius", 0.0f), 0.0f, std::min(half.x, half.y));
            sdf = [=](vec2 p) {
                // Measures from an inner box shrunk by r, then takes r off again to round the
                // corners. For [2, 2, 94, 94] with radius 30 the inner half size is 16; at (94,
                // 48), q is (30, -16), so the result is 30 + 0 - 30 = 0, right on the edge.
                const vec2 q = glm::abs(p - ctr) - (half - vec2(r));
                return glm::length(glm::max(q, vec2(0))) + std::min(std::max(q.x, q.y), 0.0f) - r;
            };
            bounds = vec4(lo - pad, hi + pad);
        } else if (s.contains("circle") || s.contains("ring") || s.contains("arc")) {
            const char* key =
                s.contains("circle") ? "circle" : (s.contains("ring") ? "ring" : "arc");
            if (!readNumbers(s[key], n, 3)) {
                log.warn(at + ": a circle is [cx, cy, r]");
                continue;
            }
            const vec2 ctr(n[0], n[1]);
            const float r = n[2];
            const float half = width * 0.5f;
            // The first letter of the key tells the three apart: a circle is a filled disc, while
            // a ring and an arc are bands of the given width centred on the radius.
            if (key[0] == 'c') {
                sdf = [=](vec2 p) { return glm::length(p - ctr) - r; };
            } else if (key[0] == 'r') {
                sdf = [=](vec2 p) { return std::fabs(glm::length(p - ctr) - r) - half; };
            } else {
                const float from = s.value("from", 0.0f) * kDeg2Rad;
                float to = s.value("to", 360.0f) * kDeg2Rad;
                while (to < from) to += 6.2831853f;
                const vec2 ea(std::cos(from), std::sin(from)), eb(std::cos(to), std::sin(to));
                // The point's angle is raised by whole turns until it is at least `from`, matching
                // how `to` was raised. From 350 to 10 degrees, `to` becomes 370 and a point at 0
                // degrees counts as 360, inside the sweep. Outside it, the distance to the nearer
                // end point gives round caps.
                sdf = [=](vec2 p) {
                    const vec2 d = p - ctr;
                    float a = std::atan2(d.y, d.x);
                    while (a < from) a += 6.2831853f;
                    if (a <= to) return std::fabs(glm::length(d) - r) - half;
                    return std::min(glm::length(p - (ctr + ea * r)),
                                    glm::length(p - (ctr + eb * r))) -
                           half;
                };
            }
            bounds = vec4(ctr - (r + pad), ctr + (r + pad));
            // These shapes already use "width" for the band itself, so a stroke colour is reported
            // and the shape skipped. Lines and paths do the same.
            if (key[0] != 'c' && stroke) {
                log.warn(at + ": rings and arcs are drawn with \"fill\" and \"width\"");
                continue;
            }
        } else if (s.contains("line") || s.contains("path")) {
            if (s.contains("line")) {
                if (!readNumbers(s["line"], n, 4)) {
                    log.warn(at + ": a line is [x0, y0, x1, y1]");
                    continue;
                }
                pts = {vec2(n[0], n[1]), vec2(n[2], n[3])};
            } else if (!readPoints(s["path"], pts)) {
                log.warn(at + ": a path is a list of at least two [x, y] points");
                continue;
            }
            // Repeating the first point adds the segment that leads back to the start.
            if (s.value("closed", false)) pts.push_back(pts.front());
            const float half = width * 0.5f;
            // Takes the nearest of all segments and paints the path as one shape, so a translucent
            // path does not get denser where its segments meet.
            sdf = [pts, half](vec2 p) {
                float d = 1e9f;
                for (std::size_t k = 1; k < pts.size(); ++k)
                    d = std::min(d, segmentDistance(p, pts[k - 1], pts[k]));
                return d - half;
            };
            vec2 lo(1e9f), hi(-1e9f);
            for (vec2 p : pts) lo = glm::min(lo, p), hi = glm::max(hi, p);
            bounds = vec4(lo - pad, hi + pad);
            if (stroke) {
                log.warn(at + ": lines and paths are drawn with \"fill\" and \"width\"");
                continue;
            }
        } else if (s.contains("polygon")) {
            if (!readPoints(s["polygon"], pts) || pts.size() < 3) {
                log.warn(at + ": a polygon is a list of at least three [x, y] points");
                continue;
            }
            // Unlike a path, a polygon needs no repeated first point, and it can be outlined,
            // because its distance is signed and has no width built in.
            sdf = [pts](vec2 p) { return polygonDistance(p, pts); };
            vec2 lo(1e9f), hi(-1e9f);
            for (vec2 p : pts) lo = glm::min(lo, p), hi = glm::max(hi, p);
            bounds = vec4(lo - pad, hi + pad);
        } else {
            log.warn(at +
                     ": unknown shape (expected roundRect, rect, circle, ring, arc, line, "
                     "path or polygon)");
            continue;
        }
        paint(c, sdf, bounds, colour, stroke, width, erase);
    }

    sprite->width = w;
    sprite->height = h;
    sprite->recipe = recipe;
    sprite->rgba.resize(static_cast<std::size_t>(w) * h * 4);
    for (std::size_t i = 0; i < c.px.size(); ++i) {
        // Array colours may lie outside 0..1, so pixels are clamped before the conversion to
        // bytes. Rounding to nearest turns 0.5 into 128.
        const vec4 p = glm::clamp(c.px[i], vec4(0), vec4(1));
        for (int k = 0; k < 4; ++k)
            sprite->rgba[i * 4 + k] = static_cast<std::uint8_t>(std::lround(p[k] * 255.0f));
    }
    return sprite;
}

// Does nothing while pixels are present, so it can be called before every use. A cached image
// counts only if its size still matches this sprite; otherwise the recipe is painted again. With
// neither a usable cache entry nor a recipe, rgba stays empty.
void Sprite::ensurePixels() {
    if (!rgba.empty()) return;
    if (CachedImage img; cache && loadImage(*cache, cacheName, cacheKey, 4, img) &&
                         img.width == width && img.height == height) {
        rgba = std::move(img.rgba);
        return;
    }
    if (recipe.is_null()) return;
    Log quiet;  // its faults were told when it was first painted
    quiet.quiet = true;
    rgba = std::move(paintSprite(recipe, assetName(), quiet)->rgba);
}

void SpriteBook::load(const std::filesystem::path& file, Log& log) {
    loaded_ = true;
    file_ = file.string();
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        log.warnOnce("ui.sprites", "cannot read the sprite recipes " + file_ +
                                       "; interface pictures are drawn as plain squares");
        return;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    // With exceptions turned off, a syntax error yields a discarded value, which loadJson reports
    // along with documents that are not objects.
    const json doc = json::parse(ss.str(), nullptr, false);
    loadJson(doc, file_, log);
}

// Replaces the whole book instead of merging into it. Single recipes are not checked here; make
// and paintSprite do that when a sprite is asked for.
void SpriteBook::loadJson(const json& doc, const std::string& file, Log& log) {
    loaded_ = true;
    file_ = file;
    if (doc.is_discarded() || !doc.is_object()) {
        log.warnOnce("ui.sprites", file +
                                       ": the sprite recipes must be a JSON object of "
                                       "name: recipe; interface pictures are plain squares");
        recipes_ = json::object();
        return;
    }
    recipes_ = doc;
}

namespace {
// Paints directly when there is no cache. On a hit the sprite keeps a plain pointer to the cache
// for ensurePixels, so the cache must outlive that use.
std::shared_ptr<Sprite> paintOrTake(const json& recipe, std::string_view name, Log& log,
                                    BuildCache* cache) {
    if (!cache) return paintSprite(recipe, name, log);
    const std::string cacheName = "sprite-" + std::string(name);
    // The key covers the painter's version and the recipe's text, so a change to either misses the
    // old entry. The JSON library keeps object keys sorted, so reordering them in the book does
    // not change the key.
    const std::uint64_t key =
        Hasher().add("sprite").addValue(kSpritePainterVersion).add(recipe.dump()).value();
    CachedImage img;
    if (loadImage(*cache, cacheName, key, 4, img)) {
        auto sprite = std::make_shared<Sprite>();
        sprite->width = img.width;
        sprite->height = img.height;
        sprite->border = vec4(img.extra[0], img.extra[1], img.extra[2], img.extra[3]);
        sprite->recipe = recipe;
        // The pixels are read again when the picture is first drawn.
        sprite->cache = cache;
        sprite->cacheName = cacheName;
        sprite->cacheKey = key;
        return sprite;
    }
    // The count of warnings before and after painting shows whether this recipe had faults. A
    // faulty one is not stored, so that it is painted, and its warnings given, on the next load
    // too.
    const std::size_t warned = log.warnings().size();
    auto sprite = paintSprite(recipe, name, log);
    if (log.warnings().size() == warned) {
        const vec4 b = sprite->border;
        // The border travels in the image's extra values as left, bottom, right, top, the order in
        // which a hit reads them back.
        storeImage(*cache, cacheName, key,
                   {sprite->width, sprite->height, {b.x, b.y, b.z, b.w}, sprite->rgba});
    }
    return sprite;
}
}  // namespace

std::shared_ptr<Sprite> SpriteBook::make(std::string_view name, std::string& err, Log& log,
                                         BuildCache* cache) const {
    // The one sprite every book has: a plain white square, for untextured images.
    if (name == "white")
        return paintSprite(json{{"size", {4, 4}}, {"shapes", {{{"rect", {0, 0, 4, 4}}}}}}, name,
                           log);
    // "white" was answered above, so a recipe of that name in the book is not used.
    auto it = recipes_.find(name);
    if (it == recipes_.end() || !it->is_object()) {
        // An empty book gives a plain 8 x 8 square for any name, so the interface still draws when
        // the recipes could not be read. Once the book has entries, an unknown name is an error
        // and returns null.
        if (recipes_.empty())
            return paintSprite(json{{"size", {8, 8}}, {"shapes", {{{"rect", {0, 0, 8, 8}}}}}}, name,
                               log);
        err = "no sprite recipe named \"" + std::string(name) + "\" in " + file_;
        return nullptr;
    }
    return paintOrTake(*it, name, log, cache);
}

// Names come out in alphabetical order, since the JSON object keeps its keys sorted, and not in
// the order of the book. "white" is listed only if the book has an entry for it.
std::vector<std::string> SpriteBook::names() const {
    std::vector<std::string> out;
    for (auto it = recipes_.begin(); it != recipes_.end(); ++it) out.push_back(it.key());
    return out;
}

}  // namespace nw
