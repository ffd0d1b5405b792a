#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <optional>
#include <sstream>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"
#include "engine/ui/batcher.h"
#include "engine/ui/font.h"
#include "engine/ui/ui.h"

namespace nw {

// One laid-out object of a canvas, in draw order.
struct UiSystem::Node {
    GameObject* obj = nullptr;
    UiRect rect;  // screen pixels
    float scale = 1;
    int depth = 0;
    Image* image = nullptr;  // the first Image on the object
    bool hidden = false;     // its Image is disabled
    bool catches = false;
    // What a layout over the same hierarchy needs to place the node again.
    bool hook = false;                  // an enabled component with pointer hooks
    std::size_t parent = kNoParent;     // index of the parent's node; none for a canvas
    const Canvas* canvas = nullptr;     // for a canvas's own node
    const RectTransform* rt = nullptr;  // where it is placed in the parent (none: fills it)
    UiRect ref;                         // reference pixels
    static constexpr std::size_t kNoParent = ~std::size_t(0);
};

struct UiSystem::Press {
    int pointerId;
    GameObject* obj;
};

// The interface's look where code draws it itself (the slider); the rest is in the sprite
// recipes. Read from content/ui/style.json.
struct UiStyle {
    Color sliderTrack{0.16f, 0.18f, 0.21f, 0.95f};
    Color sliderFill{0.62f, 0.16f, 0.14f, 1};
    Color sliderHandle{0.86f, 0.87f, 0.89f, 1};
    float pressedTint = 0.72f;  // brightness of a held button
    Color shadow{0, 0, 0, 0.6f};
    Color focus{1.0f, 0.78f, 0.36f, 1};  // the outline of the gamepad's focus
};

// Everything drawing needs: fonts (also used headless for shaping), the sprite atlas kept
// in memory, the GL batcher made on the first draw, and scratch buffers kept between frames.
struct UiSystem::Draw {
    // The sprite atlas is this wide, and starts half as tall: it doubles its rows (up to
    // square) when a sprite does not fit, so that a scene with few pictures does not keep a
    // whole square of texture memory.
    static constexpr int kSpriteAtlas = 1024, kFirstAtlasRows = 512;

    explicit Draw(Log& log) : fonts(log) {}
    FontSet fonts;
    UiBatcher gl;
    UiStyle style;
    bool glFailed = false;
    std::vector<UiVertex> verts;
    // The frame's opaque cover (a clear of the screen to its colour, before verts).
    std::optional<vec4> clear;
    // The first rectangles the copy of the 3D picture may blend, and what is left to draw
    // when it did.
    UiTintPlanner tintPlanner;
    ScreenTint tint;
    std::vector<UiVertex> drawn;
    // What goes to the batcher, in fewer runs of one kind.
    UiRunOrder runOrder;
    std::vector<UiVertex> ordered;
    // Sprite atlas: premultiplied RGBA8, row 0 at v = 0, shelf-packed; a white block at 0, 0.
    // It lives only in the GL texture: each sprite goes there as it is placed, through a
    // scratch buffer of its own size.
    std::vector<std::uint8_t> scratch;
    int shelfX = 8, shelfY = 0, shelfH = 8;
    int atlasRows = kFirstAtlasRows;
    unsigned atlasId = 0;  // tells sprites placed in an earlier atlas to place themselves again
    std::shared_ptr<Sprite> bar, knob;
    bool slidersLoaded = false;
    bool sampleEveryPart = false;
    // Text scratch.
    struct Run {
        int glyph;
        float advance;
        char32_t ch;
    };
    std::vector<Run> runs;
    std::vector<std::pair<std::size_t, std::size_t>> lines;
    std::vector<char32_t> decoded;

    // A clear atlas in the texture just made: transparent, with the white block.
    void resetSprites() {
        atlasRows = kFirstAtlasRows;
        gl.clearSprites();
        scratch.assign(8 * 8 * 4, 255);
        gl.uploadSpriteRect(0, 0, 8, 8, scratch.data());
        shelfX = 8, shelfY = 0, shelfH = 8;
        static unsigned counter = 0;
        atlasId = ++counter;
    }

    // Places a sprite in the atlas; false when it does not fit (it then draws as white).
    bool place(Sprite& s, Log& log) {
        if (s.atlasId == atlasId) return s.atlasX >= 0;
        s.atlasId = atlasId;
        s.atlasX = s.atlasY = -1;
        const int pad = 2;
        s.ensurePixels();
        if (s.width <= 0 || s.height <= 0 ||
            s.rgba.size() < static_cast<std::size_t>(s.width) * s.height * 4)
            return false;
        if (shelfX + s.width + pad > kSpriteAtlas) {
            shelfX = 0;
            shelfY += shelfH + pad;
            shelfH = 0;
        }
        // Room above a sprite for its padding too, so that filtering at its top edge reads
        // clear pixels as it would in the square atlas.
        while (shelfY + s.height + 2 * pad > atlasRows && atlasRows < kSpriteAtlas) growAtlas();
        if (shelfY + s.height + pad > atlasRows || s.width + pad > kSpriteAtlas) {
            log.warnOnce("ui.spriteatlas", "the interface sprite atlas is full; sprite \"" +
                                               s.assetName() + "\" and later ones draw plain");
            return false;
        }
        const int x0 = shelfX + pad, y0 = shelfY + pad;
        const std::size_t n = static_cast<std::size_t>(s.width) * s.height;
        scratch.resize(n * 4);
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint8_t* src = &s.rgba[i * 4];
            std::uint8_t* dst = &scratch[i * 4];
            const unsigned a = src[3];
            for (int k = 0; k < 3; ++k)
                dst[k] = static_cast<std::uint8_t>((src[k] * a + 127) / 255);
            dst[3] = static_cast<std::uint8_t>(a);
        }
        findPlainMiddle(s);
        gl.uploadSpriteRect(x0, y0, s.width, s.height, scratch.data());
        s.releasePixels();  // the atlas holds them now
        s.atlasX = x0;
        s.atlasY = y0;
        shelfX = x0 + s.width;
        shelfH = std::max(shelfH, s.height + pad);
        return true;
    }

    // Twice the rows. The sprites' texture coordinates are fractions of the atlas's height:
    // those of the quads already made this frame are halved (exactly, a power of two), so
    // they name the same pixels of the taller atlas.
    void growAtlas() {
        const int rows = std::min(atlasRows * 2, kSpriteAtlas);
        gl.growSprites(rows);
        rescaleRows(UiBatcher::kSprite, atlasRows, rows);
        atlasRows = rows;
    }
    // The same for the glyph atlas, which the fonts grow as they place glyphs.
    void growGlyphAtlas(int rows) {
        gl.growGlyphs(rows);
        rescaleRows(UiBatcher::kGlyph, fonts.atlasRows(), rows);
    }
    void rescaleRows(int mode, int was, int rows) {
        const float scale = static_cast<float>(was) / static_cast<float>(rows);
        for (UiVertex& v : verts)
            if (static_cast<int>(v.mode) == mode) v.v *= scale;
    }

    // Sets s.plainMiddle from the premultiplied pixels in scratch. A filtered sample of the
    // middle reads up to half a pixel beyond it, so the ring of one pixel around it counts;
    // a border of 0 on any side leaves that side's ring outside the sprite, so none there.
    void findPlainMiddle(Sprite& s) const {
        s.plainMiddle = false;
        const int x0 = static_cast<int>(s.border.x) - 1, y0 = static_cast<int>(s.border.y) - 1;
        const int x1 = s.width - static_cast<int>(s.border.z) + 1;
        const int y1 = s.height - static_cast<int>(s.border.w) + 1;
        if (s.border == vec4(0) || x0 < 0 || y0 < 0 || x1 > s.width || y1 > s.height || x0 >= x1 ||
            y0 >= y1)
            return;
        const std::uint8_t* first = &scratch[(static_cast<std::size_t>(y0) * s.width + x0) * 4];
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (!std::equal(first, first + 4,
                                &scratch[(static_cast<std::size_t>(y) * s.width + x) * 4]))
                    return;
        std::copy(first, first + 4, s.middle);
        s.plainMiddle = true;
        const auto same = [&](int x, int y) {
            return std::equal(first, first + 4,
                              &scratch[(static_cast<std::size_t>(y) * s.width + x) * 4]);
        };
        const auto plainColumn = [&](int x) {
            for (int y = y0; y < y1; ++y)
                if (!same(x, y)) return false;
            return true;
        };
        const auto plainRow = [&](int y) {
            for (int x = x0; x < x1; ++x)
                if (!same(x, y)) return false;
            return true;
        };
        int* reach = s.plainBorder;
        reach[0] = reach[1] = reach[2] = reach[3] = 0;
        while (x0 - 1 - reach[0] >= 0 && plainColumn(x0 - 1 - reach[0])) ++reach[0];
        while (y0 - 1 - reach[1] >= 0 && plainRow(y0 - 1 - reach[1])) ++reach[1];
        while (x1 + reach[2] < s.width && plainColumn(x1 + reach[2])) ++reach[2];
        while (y1 + reach[3] < s.height && plainRow(y1 + reach[3])) ++reach[3];
    }

    // Premultiplied; colours above 1 draw as 1 and alpha below 0 as transparent.
    static std::array<std::uint8_t, 4> vertexColour(const vec4& c) {
        const float a = std::clamp(c.w, 0.0f, 1.0f);
        std::array<std::uint8_t, 4> rgba{};
        for (int k = 0; k < 3; ++k)
            rgba[k] =
                static_cast<std::uint8_t>(std::lround(std::clamp(c[k], 0.0f, 1.0f) * a * 255));
        rgba[3] = static_cast<std::uint8_t>(std::lround(a * 255));
        return rgba;
    }
    // The colour (straight, as the drawing helpers take it) whose vertex colour is the
    // premultiplied texel times the vertex colour of c, rounded as the sprite shader's output
    // is: a plain quad of it gives the pixels a sprite quad over a one-colour area gives.
    static vec4 tinted(const std::uint8_t* texel, const vec4& c) {
        const auto v = vertexColour(c);
        std::uint8_t u[4];
        for (int k = 0; k < 4; ++k) {
            const float product = (texel[k] * (1.0f / 255)) * (v[k] * (1.0f / 255));
            u[k] =
                static_cast<std::uint8_t>(std::clamp(std::nearbyint(product * 255), 0.0f, 255.0f));
        }
        if (u[3] == 0) return vec4(0);
        const float a = u[3] / 255.0f;
        return {std::min(1.0f, u[0] / (a * 255)), std::min(1.0f, u[1] / (a * 255)),
                std::min(1.0f, u[2] / (a * 255)), a};
    }
    void vertex(float x, float y, float u, float v, const vec4& c, float mode) {
        UiVertex vx{x, y, u, v, {}, mode};
        const auto rgba = vertexColour(c);
        std::copy(rgba.begin(), rgba.end(), vx.rgba);
        verts.push_back(vx);
    }
    // An axis-aligned quad with uv corners (u0, v0) at (x0, y0) and (u1, v1) at (x1, y1).
    void quad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1,
              const vec4& c, float mode) {
        vertex(x0, y0, u0, v0, c, mode);
        vertex(x1, y0, u1, v0, c, mode);
        vertex(x1, y1, u1, v1, c, mode);
        vertex(x0, y0, u0, v0, c, mode);
        vertex(x1, y1, u1, v1, c, mode);
        vertex(x0, y1, u0, v1, c, mode);
    }
    // The same, clipped to [cx0, cx1] x [cy0, cy1], uvs following.
    void clippedQuad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1,
                     const vec4& c, float cx0, float cy0, float cx1, float cy1, float mode) {
        if (x1 <= x0 || y1 <= y0) return;
        const float nx0 = std::max(x0, cx0), nx1 = std::min(x1, cx1);
        const float ny0 = std::max(y0, cy0), ny1 = std::min(y1, cy1);
        if (nx1 <= nx0 || ny1 <= ny0) return;
        const auto lerpU = [&](float x) { return u0 + (u1 - u0) * (x - x0) / (x1 - x0); };
        const auto lerpV = [&](float y) { return v0 + (v1 - v0) * (y - y0) / (y1 - y0); };
        quad(nx0, ny0, nx1, ny1, lerpU(nx0), lerpV(ny0), lerpU(nx1), lerpV(ny1), c, mode);
    }
};

UiSystem::UiSystem(Engine& engine) : engine_(&engine), draw_(std::make_unique<Draw>(engine.log())) {
    nodes_.reserve(256);
    presses_.reserve(16);
    canvases_.reserve(8);
}
UiSystem::~UiSystem() = default;

bool UiSystem::graphicsReady() const {
    return draw_->gl.ready();
}
int UiSystem::spriteAtlasRows() const {
    return draw_->atlasRows;
}
int UiSystem::glyphAtlasRows() const {
    return draw_->fonts.atlasRows();
}
void UiSystem::releaseGraphics() {
    draw_->gl.release();
}
void UiSystem::setSampleEveryPart(bool on) {
    draw_->sampleEveryPart = on;
}

void UiSystem::addCanvas(Canvas* c) {
    if (std::find(canvases_.begin(), canvases_.end(), c) == canvases_.end()) canvases_.push_back(c);
    laidHierarchy_.reset();
}
void UiSystem::removeCanvas(Canvas* c) {
    canvases_.erase(std::remove(canvases_.begin(), canvases_.end(), c), canvases_.end());
    laidHierarchy_.reset();
}

void UiSystem::addFocusGroup(FocusGroup* g) {
    if (std::find(groups_.begin(), groups_.end(), g) != groups_.end()) return;
    groups_.push_back(g);
    groupCame_ = true;
}
void UiSystem::removeFocusGroup(FocusGroup* g) {
    groups_.erase(std::remove(groups_.begin(), groups_.end(), g), groups_.end());
    std::erase_if(lastFocus_, [g](const auto& f) { return f.first == g; });
    if (focusGroup_ == g) {
        gone_ = {g, focus_};
        focusGroup_ = nullptr;
        focus_ = nullptr;
    }
}

void UiSystem::sceneLoaded(Scene&) {
    nodes_.clear();
    laidHierarchy_.reset();
    presses_.clear();
    members_.clear();
    focus_ = nullptr;
    focusGroup_ = nullptr;
}
void UiSystem::sceneUnloading(Scene&) {
    nodes_.clear();
    laidHierarchy_.reset();
    presses_.clear();
    canvases_.clear();
    watched_.clear();  // the next scene's widgets are new, whatever their ids
    groups_.clear();
    lastFocus_.clear();
    gone_ = {nullptr, nullptr};
    members_.clear();
    focus_ = nullptr;
    focusGroup_ = nullptr;
}

std::vector<UiSystem::Shown> UiSystem::imagesAndTexts() {
    layout();
    std::vector<Shown> out;
    for (const Node& n : nodes_) {
        if (n.obj->id().empty()) continue;
        if (n.image) out.push_back({n.obj->id(), false, n.image->enabled(), n.image->color().a});
        if (const Text* t = n.obj->getComponent<Text>())
            out.push_back({n.obj->id(), true, t->enabled(), t->color().a});
    }
    return out;
}

void UiSystem::endFrame() {
    // Decided at the end of every frame, after the screens that frame opened or closed: the
    // next frame's pad presses are then either the interface's or the game's keys.
    engine_->input().setPadNavigating(groupsShowing());
    EventLog* ev = engine_->events();
    if (!ev) return;
    const unsigned long long frame = engine_->time().frameCount;
    for (const Shown& w : imagesAndTexts()) {
        auto [it, fresh] = watched_.try_emplace({w.id, w.text});
        Watch& seen = it->second;
        if (w.shown != seen.shown) ev->widget(w.id, w.shown);
        // Fades are not clamped: an alpha counts as reaching 0 or 1 when it gets there or
        // past it from the inside.
        if (!fresh) {
            if (seen.alpha < 1 && w.alpha >= 1) ev->alphaReached(w.id, w.text, 1, w.alpha);
            if (seen.alpha > 0 && w.alpha <= 0) ev->alphaReached(w.id, w.text, 0, w.alpha);
        }
        seen = Watch{w.shown, w.alpha, frame};
    }
    // What was shown and is no longer laid out (its object or canvas went) is hidden now.
    for (auto& [key, seen] : watched_)
        if (seen.frame != frame && seen.shown) {
            ev->widget(key.first, false);
            seen.shown = false;
        }
}

// --- Layout -----------------------------------------------------------------------------

namespace {

UiRect place(const RectTransform& rt, const UiRect& parent) {
    const vec2 ps = parent.size();
    const vec2 amin = parent.min + ps * rt.anchorMin, amax = parent.min + ps * rt.anchorMax;
    const vec3 lp = rt.transform().localPosition(), ls = rt.transform().localScale();
    const vec2 size = ((amax - amin) + rt.sizeDelta) * glm::abs(vec2(ls));
    const vec2 pivotAt = amin + (amax - amin) * rt.pivot + vec2(lp);
    UiRect r;
    r.min = pivotAt - size * rt.pivot;
    r.max = r.min + size;
    return r;
}

// The element a component is, without a cast: elements carry kHookUiElement.
UiElement* asElement(Component* c) {
    return (c->hooks() & kHookUiElement) ? static_cast<UiElement*>(c) : nullptr;
}

RectTransform* rectOf(const GameObject& o) {
    for (const auto& c : o.components())
        if (auto* e = asElement(c.get()); e && e->uiKind() == UiElement::Kind::Rect)
            return static_cast<RectTransform*>(e);
    return nullptr;
}

float canvasScaleFor(const Canvas& c, vec2 screen) {
    const float refH = c.referenceResolution.y > 0 ? c.referenceResolution.y : 1080.0f;
    // Matched by height on every screen from 4:3 to the widest phone held sideways; a
    // narrower one (a window turned upright) keeps the canvas 4:3 wide and grows it in
    // height instead, so that nothing laid out for those screens runs off its sides.
    return std::min(screen.y / refH, screen.x / (refH * kNarrowestCanvasAspect));
}

bool nestedCanvas(const Canvas& c) {
    for (Transform* p = c.transform().parent(); p; p = p->parent())
        if (p->gameObject().getComponent<Canvas>()) return true;
    return false;
}

}  // namespace

void UiSystem::layout() {
    const vec2 screen = engine_->input().screenSize();
    if (!(screen.x > 0 && screen.y > 0)) {
        nodes_.clear();
        laidHierarchy_.reset();
        return;
    }
    // Insertion sort: stable, and no allocation.
    bool reordered = false;
    for (std::size_t i = 1; i < canvases_.size(); ++i)
        for (std::size_t j = i; j > 0 && canvases_[j - 1]->sortOrder > canvases_[j]->sortOrder;
             --j) {
            std::swap(canvases_[j - 1], canvases_[j]);
            reordered = true;
        }
    // Over the same hierarchy on the same screen the nodes are the same: only the rectangles
    // (sizes, anchors, offsets, scales) and what catches the pointer are worked out again.
    if (!reordered && laidHierarchy_ == hierarchyVersion() && laidScreen_ == screen) {
        relayout(screen);
        return;
    }
    nodes_.clear();
    for (std::size_t i = 0; i < canvases_.size(); ++i) {
        Canvas& c = *canvases_[i];
        if (!c.isActiveAndEnabled() || nestedCanvas(c)) continue;
        layoutCanvas(c, static_cast<int>(i));
    }
    laidHierarchy_ = hierarchyVersion();
    laidScreen_ = screen;
}

void UiSystem::layoutCanvas(Canvas& c, int) {
    const vec2 screen = engine_->input().screenSize();
    const float scale = canvasScaleFor(c, screen);
    UiRect ref;
    ref.max = vec2(screen.x / scale, screen.y / scale);
    const std::size_t at = nodes_.size();
    layoutNode(c.gameObject(), ref, scale, 0, Node::kNoParent);
    if (nodes_.size() > at) nodes_[at].canvas = &c;
}

// Every interface element of the object learns its rectangle and scale.
void UiSystem::tellElements(const GameObject& o, const UiRect& rect, float scale,
                            Image** firstImage) {
    for (const auto& c : o.components())
        if (auto* e = asElement(c.get())) {
            e->screenRect_ = rect;
            e->canvasScale_ = scale;
            if (firstImage && e->uiKind() == UiElement::Kind::Image && !*firstImage)
                *firstImage = static_cast<Image*>(e);
        }
}

void UiSystem::layoutNode(GameObject& o, const UiRect& parentRef, float scale, int depth,
                          std::size_t parent) {
    if (!o.activeInHierarchy()) return;
    UiRect ref = parentRef;
    Node n;
    if (depth > 0)
        if ((n.rt = rectOf(o))) ref = place(*n.rt, parentRef);
    n.obj = &o;
    n.ref = ref;
    n.parent = parent;
    n.rect = UiRect{ref.min * scale, ref.max * scale};
    n.scale = scale;
    n.depth = depth;
    tellElements(o, n.rect, scale, &n.image);
    for (const auto& c : o.components())
        if ((c->hooks() & kHookPointer) && c->isActiveAndEnabled()) n.hook = true;
    n.hidden = n.image && !n.image->enabled();
    n.catches = !n.hidden && (n.hook || (n.image && n.image->raycastTarget()));
    const std::size_t at = nodes_.size();
    nodes_.push_back(n);
    for (Transform* ch : o.transform().children())
        layoutNode(ch->gameObject(), ref, scale, depth + 1, at);
}

void UiSystem::relayout(vec2 screen) {
    for (Node& n : nodes_) {
        UiRect ref;
        float scale = 1;
        if (n.parent == Node::kNoParent) {
            scale = canvasScaleFor(*n.canvas, screen);
            ref.max = vec2(screen.x / scale, screen.y / scale);
        } else {
            const Node& p = nodes_[n.parent];
            scale = p.scale;
            ref = n.rt ? place(*n.rt, p.ref) : p.ref;
        }
        n.ref = ref;
        const UiRect rect{ref.min * scale, ref.max * scale};
        if (!(rect == n.rect) || scale != n.scale) {
            n.rect = rect;
            n.scale = scale;
            tellElements(*n.obj, rect, scale, nullptr);
        }
        n.catches = !n.hidden && (n.hook || (n.image && n.image->raycastTarget()));
    }
}

std::optional<UiRect> UiSystem::screenRect(const GameObject& obj) const {
    // The chain from the outermost canvas down to the object.
    std::vector<const GameObject*> chain;
    const Canvas* root = nullptr;
    std::size_t rootAt = 0;
    for (const Transform* t = &obj.transform(); t; t = t->parent()) {
        chain.push_back(&t->gameObject());
        if (const Canvas* c = t->gameObject().getComponent<Canvas>())
            root = c, rootAt = chain.size() - 1;
    }
    if (!root || !root->enabled()) return std::nullopt;
    const vec2 screen = engine_->input().screenSize();
    if (!(screen.x > 0 && screen.y > 0)) return std::nullopt;
    const float scale = canvasScaleFor(*root, screen);
    UiRect ref;
    ref.max = screen / scale;
    for (std::size_t i = rootAt; i-- > 0;)
        if (const RectTransform* rt = rectOf(*chain[i])) ref = place(*rt, ref);
    return UiRect{ref.min * scale, ref.max * scale};
}

std::optional<vec2> UiSystem::buttonCentre(std::string_view id) const {
    GameObject* o = engine_->scene().findById(id);
    if (!o || !o->activeInHierarchy()) return std::nullopt;
    if (const Image* img = o->getComponent<Image>(); img && !img->enabled()) return std::nullopt;
    if (const Button* b = o->getComponent<Button>(); b && !b->enabled()) return std::nullopt;
    for (const Transform* t = &o->transform(); t; t = t->parent())
        if (const Canvas* c = t->gameObject().getComponent<Canvas>(); c && !c->enabled())
            return std::nullopt;
    const auto r = screenRect(*o);
    if (!r) return std::nullopt;
    return r->centre();
}

std::vector<WidgetInfo> UiSystem::widgets() const {
    std::vector<WidgetInfo> out;
    for (const Node& n : nodes_) {
        WidgetInfo w;
        w.object = n.obj;
        w.name = n.obj->name();
        w.id = n.obj->id();
        for (const auto& c : n.obj->components()) {
            const char* k = nullptr;
            if (const auto* e = dynamic_cast<const UiElement*>(c.get())) {
                static constexpr const char* kNames[] = {
                    "Canvas", "RectTransform", "Image",          "Text",
                    "Slider", "Button",        "VirtualJoystick"};
                k = kNames[static_cast<int>(e->uiKind())];
            } else if (c->hooks() & kHookPointer) {
                k = "PointerHook";
            }
            if (!k) continue;
            if (!w.kinds.empty()) w.kinds += ' ';
            w.kinds += k;
        }
        w.rect = n.rect;
        w.depth = n.depth;
        w.visible = !n.hidden;
        w.catches = n.catches;
        out.push_back(std::move(w));
    }
    return out;
}

std::string UiSystem::describeWidgets() const {
    std::ostringstream os;
    for (const WidgetInfo& w : widgets()) {
        os << std::string(static_cast<std::size_t>(w.depth) * 2, ' ') << w.name;
        if (!w.id.empty()) os << " #" << w.id;
        os << " [" << w.kinds << "] (" << w.rect.min.x << ", " << w.rect.min.y << ")-("
           << w.rect.max.x << ", " << w.rect.max.y << ")";
        if (!w.visible) os << " hidden";
        if (w.catches) os << " catches";
        os << '\n';
    }
    return os.str();
}

// --- Pointers ---------------------------------------------------------------------------

const UiSystem::Node* UiSystem::topAt(vec2 p) const {
    for (std::size_t i = nodes_.size(); i-- > 0;)
        if (nodes_[i].catches && nodes_[i].rect.contains(p)) return &nodes_[i];
    return nullptr;
}

void UiSystem::pointerDown(const PointerEvent& e) {
    keyFocus_ = false;  // a mouse or touch player sees no outline until a key works the focus
    // A pointer that is pressed again without a release first lets go of the old press.
    for (const Press& p : presses_)
        if (p.pointerId == e.pointerId) {
            pointerUp(e);
            break;
        }
    const Node* n = topAt(e.position);
    if (!n) return;
    GameObject* o = n->obj;
    presses_.push_back(Press{e.pointerId, o});
    // Index loop: a hook may add components.
    for (std::size_t i = 0; i < o->components().size(); ++i) {
        Component* c = o->components()[i].get();
        if ((c->hooks() & kHookPointer) && c->isActiveAndEnabled()) c->onPointerDown(e);
    }
}

void UiSystem::pointerUp(const PointerEvent& e) {
    auto it = std::find_if(presses_.begin(), presses_.end(),
                           [&](const Press& p) { return p.pointerId == e.pointerId; });
    if (it == presses_.end()) return;
    GameObject* o = it->obj;
    presses_.erase(it);
    // The object may have been destroyed since the press.
    bool alive = false;
    for (const auto& obj : engine_->scene().objects())
        if (obj.get() == o) {
            alive = !obj->destroyed();
            break;
        }
    if (!alive) return;
    // Released to every pointer-hook component of the pressed object, enabled or not, so
    // none is left holding a press it can no longer see end.
    for (std::size_t i = 0; i < o->components().size(); ++i) {
        Component* c = o->components()[i].get();
        if (c->hooks() & kHookPointer) c->onPointerUp(e);
    }
}

void UiSystem::beginFrame() {
    layout();
    const Input& in = engine_->input();
    if (in.getMouseButtonDown(0)) pointerDown(PointerEvent{-1, in.mousePosition()});
    for (const Touch& t : in.touches())
        if (t.phase == TouchPhase::Began) pointerDown(PointerEvent{t.fingerId, t.position});

    // Drags: every held press follows its pointer while its object is laid out (active).
    for (std::size_t i = 0; i < presses_.size(); ++i) {
        const Press p = presses_[i];
        std::optional<vec2> at;
        if (p.pointerId < 0) {
            at = in.mousePosition();
        } else {
            for (const Touch& t : in.touches())
                if (t.fingerId == p.pointerId) at = t.position;
        }
        if (!at) continue;
        const bool laidOut = std::any_of(nodes_.begin(), nodes_.end(),
                                         [&](const Node& n) { return n.obj == p.obj; });
        if (!laidOut) continue;
        const PointerEvent e{p.pointerId, *at};
        for (std::size_t k = 0; k < p.obj->components().size(); ++k)
            if (auto* el = asElement(p.obj->components()[k].get()); el && el->isActiveAndEnabled())
                el->pointerDrag(e);
    }

    for (const Touch& t : in.touches())
        if (t.phase == TouchPhase::Ended) pointerUp(PointerEvent{t.fingerId, t.position});
    if (in.getMouseButtonUp(0)) pointerUp(PointerEvent{-1, in.mousePosition()});
    // A touch that vanished without an end (released all at once, focus lost) lets go too.
    for (std::size_t i = presses_.size(); i-- > 0;) {
        const Press p = presses_[i];
        if (p.pointerId < 0) {
            if (!in.getMouseButton(0)) pointerUp(PointerEvent{-1, in.mousePosition()});
            continue;
        }
        const bool present = std::any_of(in.touches().begin(), in.touches().end(),
                                         [&](const Touch& t) { return t.fingerId == p.pointerId; });
        if (!present) pointerUp(PointerEvent{p.pointerId, vec2(-1e6f)});
    }
    navigate();
}

// --- Gamepad focus ----------------------------------------------------------------------

bool UiSystem::groupsShowing() const {
    for (const FocusGroup* g : groups_) {
        bool onCanvas = false, canvasOn = true;
        for (const Transform* t = &g->transform(); t; t = t->parent())
            if (const Canvas* c = t->gameObject().getComponent<Canvas>()) {
                onCanvas = true;
                canvasOn = canvasOn && c->enabled();
            }
        if (onCanvas && canvasOn) return true;
    }
    return false;
}

bool UiSystem::focusable(std::size_t i) const {
    const Node& n = nodes_[i];
    if (n.hidden) return false;
    const Button* b = n.obj->getComponent<Button>();
    const Slider* sl = n.obj->getComponent<Slider>();
    const bool usable = (b && b->isActiveAndEnabled() && b->interactable()) ||
                        (sl && sl->isActiveAndEnabled() && sl->interactable());
    return usable && topAt(n.rect.centre()) == &n;
}

void UiSystem::moveFocus(vec2 dir) {
    const Node* from = nullptr;
    for (std::size_t i : members_)
        if (nodes_[i].obj == focus_) from = &nodes_[i];
    if (!from) return;
    // The nearest widget that way, by centres along the way and by the gap between the two
    // rectangles across it (none where they overlap), which counts double: a wide slider
    // above two side-by-side buttons leads to the nearer row, not past it. None: stay.
    const vec2 at = from->rect.centre();
    const int acrossAxis = dir.x != 0 ? 1 : 0;
    GameObject* best = nullptr;
    float bestScore = 0;
    for (std::size_t i : members_) {
        const UiRect& r = nodes_[i].rect;
        const float along = glm::dot(r.centre() - at, dir);
        if (nodes_[i].obj == focus_ || along < 1.0f) continue;
        const float gap = std::max({0.0f, r.min[acrossAxis] - from->rect.max[acrossAxis],
                                    from->rect.min[acrossAxis] - r.max[acrossAxis]});
        const float score = along + 2.0f * gap;
        if (!best || score < bestScore) best = nodes_[i].obj, bestScore = score;
    }
    if (best) focus_ = best;
}

void UiSystem::navigate() {
    Input& in = engine_->input();
    in.setPadNavigating(groupsShowing());
    // The group drawn last has the pad; its members follow it in draw order, deeper.
    std::size_t gi = 0;
    const FocusGroup* group = nullptr;
    // Only the objects of live groups can carry one that is on: in play there are none, and
    // the laid-out objects are not asked one by one.
    if (!groups_.empty())
        for (std::size_t i = 0; i < nodes_.size(); ++i) {
            const GameObject* o = nodes_[i].obj;
            if (std::none_of(groups_.begin(), groups_.end(),
                             [o](const FocusGroup* g) { return &g->gameObject() == o; }))
                continue;
            if (const auto* g = o->getComponent<FocusGroup>(); g && g->isActiveAndEnabled())
                gi = i, group = g;
        }
    members_.clear();
    if (group)
        for (std::size_t i = gi;
             i < nodes_.size() && (i == gi || nodes_[i].depth > nodes_[gi].depth); ++i)
            if (focusable(i)) members_.push_back(i);
    const auto isMember = [&](const GameObject* o) {
        return std::any_of(members_.begin(), members_.end(),
                           [&](std::size_t i) { return nodes_[i].obj == o; });
    };
    // A group that comes up, or a focused widget that goes, puts the focus on the group's
    // first (else its first reachable widget); a group that had the pad before a panel came
    // over it gets back the widget it had focused (the button that opened the panel). A group
    // that goes as the one it stood in for comes back was closed, not stood in for: it is not
    // remembered, and opens afresh next time.
    const auto remembered = [&](const FocusGroup* g) {
        return std::any_of(lastFocus_.begin(), lastFocus_.end(),
                           [g](const auto& f) { return f.first == g; });
    };
    if (group && groupCame_ && gone_.first && gone_.second && gone_.first != group &&
        !remembered(group))
        lastFocus_.emplace_back(gone_);
    gone_ = {nullptr, nullptr};
    groupCame_ = false;
    if (group != focusGroup_) {
        if (focusGroup_ && focus_) {
            std::erase_if(lastFocus_, [&](const auto& f) { return f.first == focusGroup_; });
            lastFocus_.emplace_back(focusGroup_, focus_);
        }
        focusGroup_ = group, focus_ = nullptr;
        for (const auto& [g, o] : lastFocus_)
            if (g == group) focus_ = o;
    }
    if (focus_ && !isMember(focus_)) focus_ = nullptr;
    if (!focus_ && group && group->first && isMember(group->first)) focus_ = group->first;
    if (!focus_ && !members_.empty()) focus_ = nodes_[members_.front()].obj;
    if (!group) {
        // Every screen has gone (back in play): what the panels had focused is forgotten, so
        // that the pause closed from its settings panel opens again on its first button.
        lastFocus_.clear();
        stickLatch_ = 0;
        return;
    }

    vec2 dir(0, 0);
    bool press = false, back = false;
    if (in.padConnected()) {
        // A direction from the d-pad, or from the left stick flicked past 0.6 (once; again
        // only after it has come back under 0.3).
        if (in.padButtonDown(PadButton::DpadUp)) dir = vec2(0, 1);
        if (in.padButtonDown(PadButton::DpadDown)) dir = vec2(0, -1);
        if (in.padButtonDown(PadButton::DpadLeft)) dir = vec2(-1, 0);
        if (in.padButtonDown(PadButton::DpadRight)) dir = vec2(1, 0);
        const vec2 st = in.padStick(true);
        const float tilt = std::max(std::fabs(st.x), std::fabs(st.y));
        if (stickLatch_ == 0 && tilt > 0.6f) {
            stickLatch_ = 1;
            if (dir == vec2(0, 0))
                dir = std::fabs(st.x) > std::fabs(st.y) ? vec2(st.x > 0 ? 1 : -1, 0)
                                                        : vec2(0, st.y > 0 ? 1 : -1);
        } else if (stickLatch_ != 0 && tilt < 0.3f) {
            stickLatch_ = 0;
        }
        press = in.padButtonDown(PadButton::A);
        back = in.padButtonDown(PadButton::B) || in.padButtonDown(PadButton::Back);
    } else {
        stickLatch_ = 0;
    }
    // The keyboard's arrows and Return do the same while a group shows (in play they are
    // the game's: the walk axes); Escape reaches cancel() through the screen's own script.
    vec2 keyDir(0, 0);
    if (in.getKeyDown("up")) keyDir = vec2(0, 1);
    if (in.getKeyDown("down")) keyDir = vec2(0, -1);
    if (in.getKeyDown("left")) keyDir = vec2(-1, 0);
    if (in.getKeyDown("right")) keyDir = vec2(1, 0);
    const bool keyPress = in.getKeyDown("return") || in.getKeyDown("keypad enter");
    if (keyDir != vec2(0, 0) || keyPress) keyFocus_ = true;
    if (dir == vec2(0, 0)) dir = keyDir;
    press = press || keyPress;

    if (dir != vec2(0, 0) && focus_) {
        Slider* sl = focus_->getComponent<Slider>();
        if (sl && dir.y == 0)
            sl->step(dir.x > 0 ? 1 : -1);
        else
            moveFocus(dir);
    }
    if (press && focus_)
        if (Button* b = focus_->getComponent<Button>()) b->click();
    if (back) cancel();
}

bool UiSystem::focusShown() const {
    return keyFocus_ || engine_->input().padConnected();
}

bool UiSystem::cancel() {
    Button* c = focusGroup_ ? focusGroup_->cancel : nullptr;
    if (!c || !c->interactable() || !c->isActiveAndEnabled()) return false;
    const Image* img = c->gameObject().getComponent<Image>();
    if (img && !img->enabled()) return false;
    c->click();
    return true;
}

// --- Text -------------------------------------------------------------------------------

namespace {

bool isSpace(char32_t c) {
    return c == ' ' || c == '\t' || c == 0x3000 || c == 0xA0;
}
bool isControl(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c < 0xA0);
}
// Scripts written without spaces between words: a line may break between any two.
bool isCjk(char32_t c) {
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFEF);
}

}  // namespace

void UiSystem::findFontsAhead() {
    draw_->fonts.findFilesAhead();
}

bool UiSystem::shapeText(std::string_view utf8, std::vector<char32_t>* missing) {
    draw_->fonts.ensureLoaded();
    decodeUtf8(utf8, draw_->decoded);
    bool all = true;
    for (char32_t c : draw_->decoded) {
        if (isControl(c) || c == ' ') continue;
        if (!draw_->fonts.hasGlyph(c)) {
            all = false;
            if (missing) missing->push_back(c);
        }
    }
    return all;
}

vec2 UiSystem::measureText(std::string_view utf8, float pixelSize, bool bold) {
    FontSet& f = draw_->fonts;
    const int px = std::clamp(static_cast<int>(std::lround(pixelSize)), 1, 512);
    decodeUtf8(utf8, draw_->decoded);
    float x = 0, w = 0;
    int lines = 1;
    for (char32_t c : draw_->decoded) {
        if (c == '\n') {
            w = std::max(w, x), x = 0, ++lines;
            continue;
        }
        if (isControl(c)) continue;
        int g = f.glyph(c, px, bold);
        if (g < 0) g = f.notdef(px);
        if (g >= 0) x += f.entry(g).advance;
    }
    return vec2(std::max(w, x), lines * f.line(px, bold).height);
}

void UiSystem::layoutText(Text& t, const UiRect& r, float scale) {
    const int px = std::clamp(static_cast<int>(std::lround(t.fontSize_ * scale)), 1, 512);
    if (!t.dirty_ && t.laidSize_ == r.size() && t.laidPixels_ == px) return;
    t.dirty_ = false;
    t.laidSize_ = r.size();
    t.laidPixels_ = px;
    t.placed_.clear();
    FontSet& f = draw_->fonts;
    auto& runs = draw_->runs;
    auto& lines = draw_->lines;
    runs.clear();
    lines.clear();
    decodeUtf8(t.text_, t.chars_);
    for (char32_t c : t.chars_) {
        if (c == '\n') {
            runs.push_back({-1, 0, c});
            continue;
        }
        if (isControl(c)) continue;
        int g = f.glyph(c, px, t.bold_);
        if (g < 0) g = f.notdef(px);
        runs.push_back({g, g >= 0 ? f.entry(g).advance : 0.0f, c});
    }
    // Greedy line breaking at spaces, before and after CJK characters, and inside a word
    // that is wider than the line on its own.
    const float width = r.size().x;
    std::size_t start = 0, lastBreak = std::string::npos;
    float x = 0;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const char32_t c = runs[i].ch;
        if (c == '\n') {
            lines.emplace_back(start, i);
            start = i + 1, x = 0, lastBreak = std::string::npos;
            continue;
        }
        if (i > start && (isCjk(c) || isCjk(runs[i - 1].ch)) && !isSpace(c)) lastBreak = i;
        if (t.wrap_ && width > 0 && !isSpace(c) && i > start && x + runs[i].advance > width) {
            const std::size_t at =
                (lastBreak != std::string::npos && lastBreak > start) ? lastBreak : i;
            lines.emplace_back(start, at);
            start = at;
            while (start < i && isSpace(runs[start].ch)) ++start;
            x = 0;
            for (std::size_t k = start; k < i; ++k) x += runs[k].advance;
            lastBreak = std::string::npos;
        }
        if (isSpace(c)) lastBreak = i + 1;
        x += runs[i].advance;
    }
    lines.emplace_back(start, runs.size());

    const FontLine fl = f.line(px, t.bold_);
    const float lineH = std::max(1.0f, fl.height);
    const float blockH = lineH * static_cast<float>(lines.size());
    const int a = static_cast<int>(t.alignment_);
    const int col = a % 3, row = a / 3;  // 0 left/upper, 1 centre/middle, 2 right/lower
    const float h = r.size().y;
    float top = row == 0 ? h : row == 1 ? (h + blockH) * 0.5f : blockH;
    for (std::size_t li = 0; li < lines.size(); ++li) {
        std::size_t b = lines[li].first, e = lines[li].second;
        while (e > b && isSpace(runs[e - 1].ch)) --e;
        float lw = 0;
        for (std::size_t k = b; k < e; ++k) lw += runs[k].advance;
        float penX = col == 0 ? 0 : col == 1 ? (width - lw) * 0.5f : width - lw;
        const float baseline = top - fl.ascender - lineH * static_cast<float>(li) -
                               (lineH - (fl.ascender - fl.descender)) * 0.5f;
        for (std::size_t k = b; k < e; ++k) {
            if (runs[k].glyph >= 0 && !isSpace(runs[k].ch))
                t.placed_.push_back({runs[k].glyph, vec2(std::round(penX), std::round(baseline))});
            penX += runs[k].advance;
        }
    }
}

// --- Drawing ----------------------------------------------------------------------------

namespace {

void loadStyle(Engine& engine, UiStyle& style) {
    const auto file = engine.config().contentDir / "ui" / "style.json";
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        engine.log().warnOnce(
            "ui.style", "cannot read " + file.string() + "; the default interface style is used");
        return;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    const json j = json::parse(ss.str(), nullptr, false);
    if (!j.is_object()) {
        engine.log().warnOnce("ui.style",
                              file.string() + ": not a JSON object; the default style is used");
        return;
    }
    struct NullContext : FieldContext {
        GameObject* object(std::string_view) override { return nullptr; }
        std::shared_ptr<Asset> asset(std::string_view, std::string_view, std::string&) override {
            return nullptr;
        }
        const ComponentType* componentType(std::string_view) override { return nullptr; }
    } ctx;
    const auto colour = [&](const char* key, Color& out) {
        if (!j.contains(key)) return;
        std::string err;
        if (!FieldCodec<Color>::read(j[key], out, ctx, err))
            engine.log().warn(file.string() + ": \"" + key + "\": " + err);
    };
    colour("sliderTrack", style.sliderTrack);
    colour("sliderFill", style.sliderFill);
    colour("sliderHandle", style.sliderHandle);
    colour("textShadow", style.shadow);
    colour("focus", style.focus);
    if (j.contains("pressedTint") && j["pressedTint"].is_number())
        style.pressedTint = j["pressedTint"].get<float>();
}

}  // namespace

std::size_t UiSystem::lastCover() const {
    const vec2 screen = engine_->input().screenSize();
    for (std::size_t i = nodes_.size(); i-- > 0;) {
        const Node& n = nodes_[i];
        const Image* img = n.image;
        // Plain rectangles only: a sprite may have see-through pixels.
        if (!img || n.hidden || img->sprite_ || img->color_.clamped().w < 1) continue;
        if (img->fillMethod_ != FillMethod::None && img->fillAmount() < 1) continue;
        if (n.rect.min.x <= 0 && n.rect.min.y <= 0 && n.rect.max.x >= screen.x &&
            n.rect.max.y >= screen.y)
            return i;
    }
    return nodes_.size();
}

bool UiSystem::coversScreen() {
    if (hidden_) return false;
    layout();
    laidOutForDrawing_ = engine_->time().frameCount;
    return lastCover() < nodes_.size();
}

bool UiSystem::bakePrograms() {
    return UiBatcher::bakePrograms(engine_->log(), &engine_->buildCache());
}

ScreenTint* UiSystem::screenTint() {
    if (hidden_) return nullptr;
    const unsigned long long frame = engine_->time().frameCount;
    if (preparedForDrawing_ != frame && !prepareDrawing()) return nullptr;
    preparedForDrawing_ = frame;
    Draw& d = *draw_;
    const vec2 screen = engine_->input().screenSize();
    d.tintPlanner.plan(d.verts, static_cast<int>(screen.x), static_cast<int>(screen.y), d.tint);
    return d.tint.rects > 0 ? &d.tint : nullptr;
}

void UiSystem::render() {
    if (hidden_) {
        laidOutForDrawing_ = preparedForDrawing_ = ~0ull;
        draw_->tint = ScreenTint{};
        return;
    }
    // Made already when the renderer asked for the screen's tint; nothing changes the
    // interface between the two.
    const bool prepared =
        preparedForDrawing_ == engine_->time().frameCount ? true : prepareDrawing();
    preparedForDrawing_ = ~0ull;
    Draw& d = *draw_;
    if (prepared) {
        const vec2 screen = engine_->input().screenSize();
        if (d.clear) d.gl.clear(d.vertexColour(*d.clear), screen);
        const std::vector<UiVertex>* verts = &d.verts;
        if (d.tint.applied && d.tint.rects > 0) {
            // The renderer blended the first rectangles into the 3D picture, or some of them.
            d.tintPlanner.remaining(d.verts, d.tint, d.drawn);
            verts = &d.drawn;
        }
        d.runOrder.order(*verts, static_cast<int>(screen.x), static_cast<int>(screen.y), d.ordered);
        d.gl.draw(d.ordered, screen);
    }
    d.tint = ScreenTint{};
}

bool UiSystem::prepareDrawing() {
    // Laid out already when the renderer asked whether the screen is covered; nothing
    // changes the interface between the two.
    if (laidOutForDrawing_ != engine_->time().frameCount) layout();
    laidOutForDrawing_ = ~0ull;
    if (nodes_.empty()) return false;
    Draw& d = *draw_;
    if (!d.gl.ready()) {
        if (d.glFailed) return false;
        if (!UiBatcher::contextCurrent()) {
            engine_->log().warnOnce("ui.nogl", "no GL context: the interface is not drawn");
            return false;
        }
        if (!d.gl.init(engine_->log(), &engine_->buildCache(), Draw::kSpriteAtlas,
                       Draw::kFirstAtlasRows, FontSet::kAtlasSize, FontSet::kFirstAtlasRows)) {
            d.glFailed = true;
            return false;
        }
        d.resetSprites();
        loadStyle(*engine_, d.style);
        d.fonts.ensureLoaded();
        UiBatcher* gl = &d.gl;
        gl->clearGlyphs();
        d.fonts.setAtlas([gl](int x, int y, int w, int h,
                              const std::uint8_t* px) { gl->uploadGlyphRect(x, y, w, h, px); },
                         [gl] { gl->clearGlyphs(); }, [&d](int rows) { d.growGlyphAtlas(rows); });
    }
    if (!d.slidersLoaded) {
        d.slidersLoaded = true;
        std::string err;
        d.bar = std::dynamic_pointer_cast<Sprite>(engine_->assets().get("sprite", "bar", err));
        d.knob = std::dynamic_pointer_cast<Sprite>(engine_->assets().get("sprite", "knob", err));
    }
    d.fonts.beginAtlasFrame();
    d.verts.clear();
    // Texture coordinates of the sprite atlas: across its width, up its rows (which may grow
    // while this frame's quads are made; see growAtlas).
    const float A = Draw::kSpriteAtlas;
    const auto rows = [&d] { return static_cast<float>(d.atlasRows); };
    const float white = 4.0f / A;
    // A rectangle without a sprite is its colour alone (the atlas's white corner would
    // give the same), drawn without a texture fetch.
    constexpr float kSprite = UiBatcher::kSprite, kGlyph = UiBatcher::kGlyph,
                    kPlain = UiBatcher::kPlain;

    // Sprite uv box (u0, v0 at the bottom left of the picture).
    const auto uvOf = [&](Sprite* s, vec4& uv) {
        if (s && d.place(*s, engine_->log())) {
            uv = vec4(s->atlasX / A, s->atlasY / rows(), (s->atlasX + s->width) / A,
                      (s->atlasY + s->height) / rows());
            return true;
        }
        uv = vec4(white, white, white, white);
        return false;
    };

    // A sprite stretched over a rectangle, nine-sliced when it has a border, clipped.
    const auto sprite = [&](Sprite* s, UiRect r, const vec4& c, float scale, UiRect clip) {
        vec4 uv;
        const bool real = uvOf(s, uv);
        const vec2 size = r.size();
        if (!real || s->border == vec4(0)) {
            d.clippedQuad(r.min.x, r.min.y, r.max.x, r.max.y, uv.x, uv.y, uv.z, uv.w, c, clip.min.x,
                          clip.min.y, clip.max.x, clip.max.y, real ? kSprite : kPlain);
            return;
        }
        vec4 b = s->border * scale;  // l, b, r, t on screen
        if (b.x + b.z > size.x) b.x = b.z = size.x * 0.5f;
        if (b.y + b.w > size.y) b.y = b.w = size.y * 0.5f;
        const float xs[4] = {r.min.x, r.min.x + b.x, r.max.x - b.z, r.max.x};
        const float ys[4] = {r.min.y, r.min.y + b.y, r.max.y - b.w, r.max.y};
        const float us[4] = {uv.x, uv.x + s->border.x / A, uv.z - s->border.z / A, uv.z};
        const float vs[4] = {uv.y, uv.y + s->border.y / rows(), uv.w - s->border.w / rows(), uv.w};
        if (!s->plainMiddle || d.sampleEveryPart) {
            for (int j = 0; j < 3; ++j)
                for (int i = 0; i < 3; ++i)
                    d.clippedQuad(xs[i], ys[j], xs[i + 1], ys[j + 1], us[i], vs[j], us[i + 1],
                                  vs[j + 1], c, clip.min.x, clip.min.y, clip.max.x, clip.max.y,
                                  kSprite);
            return;
        }
        // A plain middle, and the parts of the edges its colour reaches, are that colour times
        // the tint, as the sprite shader would give them, drawn without a texture fetch. Those
        // parts of the edges are the whole pixels every filtered sample of which (half a texel
        // either way) reads only that colour, with a margin for the sampler's fixed point.
        constexpr float kMargin = 1.0f / 16;
        const vec4 border = s->border;
        const int* reach = s->plainBorder;
        const auto inward = [&](float edge, float inner, float texels, int plain) {
            const float from = edge + (texels - 0.5f - plain + kMargin) * (inner - edge) / texels;
            return std::min(std::max(std::ceil(from - 0.5f), edge), inner);
        };
        const auto outward = [&](float inner, float edge, float texels, int plain) {
            const float to = inner + (plain + 0.5f - kMargin) * (edge - inner) / texels;
            return std::max(std::min(std::floor(to - 0.5f) + 1, edge), inner);
        };
        const float plainX0 = inward(xs[0], xs[1], border.x, reach[0]);
        const float plainY0 = inward(ys[0], ys[1], border.y, reach[1]);
        const float plainX1 = outward(xs[2], xs[3], border.z, reach[2]);
        const float plainY1 = outward(ys[2], ys[3], border.w, reach[3]);
        // The sprite's corners whole and its edges outside their plain parts first, then the
        // plain cross: the pieces do not overlap, so their order does not show, and the
        // sprite's pieces go in one run and the plain ones in another.
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i) {
                if (i == 1 && j == 1) continue;
                float x0 = xs[i], x1 = xs[i + 1], y0 = ys[j], y1 = ys[j + 1];
                if (j == 1 && i == 0) x1 = plainX0;
                if (j == 1 && i == 2) x0 = plainX1;
                if (i == 1 && j == 0) y1 = plainY0;
                if (i == 1 && j == 2) y0 = plainY1;
                d.clippedQuad(xs[i], ys[j], xs[i + 1], ys[j + 1], us[i], vs[j], us[i + 1],
                              vs[j + 1], c, std::max(clip.min.x, x0), std::max(clip.min.y, y0),
                              std::min(clip.max.x, x1), std::min(clip.max.y, y1), kSprite);
            }
        // The cross as its longer bar whole and the two arms of the other.
        const vec4 plain = Draw::tinted(s->middle, c);
        const auto plainBox = [&](float x0, float y0, float x1, float y1) {
            d.clippedQuad(x0, y0, x1, y1, white, white, white, white, plain, clip.min.x, clip.min.y,
                          clip.max.x, clip.max.y, kPlain);
        };
        const float midW = xs[2] - xs[1], midH = ys[2] - ys[1];
        if ((plainX1 - plainX0) * midH >= midW * (plainY1 - plainY0)) {
            plainBox(plainX0, ys[1], plainX1, ys[2]);
            plainBox(xs[1], plainY0, xs[2], ys[1]);
            plainBox(xs[1], ys[2], xs[2], plainY1);
        } else {
            plainBox(xs[1], plainY0, xs[2], plainY1);
            plainBox(plainX0, ys[1], xs[1], ys[2]);
            plainBox(xs[2], ys[1], plainX1, ys[2]);
        }
    };

    const auto image = [&](Image& img, UiRect r, float scale, bool pressed) {
        vec4 c = img.color_.clamped();
        if (pressed) c = vec4(vec3(c) * d.style.pressedTint, c.w);
        if (c.w <= 0) return;
        Sprite* s = img.sprite_;
        if (img.preserveAspect_ && s && s->width > 0 && s->height > 0) {
            const vec2 size = r.size();
            const float aspect = static_cast<float>(s->width) / s->height;
            vec2 fit = size.x / size.y > aspect ? vec2(size.y * aspect, size.y)
                                                : vec2(size.x, size.x / aspect);
            const vec2 ctr = r.centre();
            r = UiRect{ctr - fit * 0.5f, ctr + fit * 0.5f};
        }
        const float fill = img.fillAmount();
        UiRect clip = r;
        switch (img.fillMethod_) {
            case FillMethod::None:
                break;
            case FillMethod::Horizontal:
                if (img.fillOrigin_ == 1)
                    clip.min.x = r.max.x - r.size().x * fill;
                else
                    clip.max.x = r.min.x + r.size().x * fill;
                break;
            case FillMethod::Vertical:
                if (img.fillOrigin_ == 1)
                    clip.min.y = r.max.y - r.size().y * fill;
                else
                    clip.max.y = r.min.y + r.size().y * fill;
                break;
            case FillMethod::Radial: {
                if (fill <= 0) return;
                if (fill >= 1) break;
                // A fan from the centre: the swept edge runs along the rectangle's border,
                // straight between corners, so corners and the two ends are the only points.
                vec4 uv;
                const float mode = uvOf(s, uv) ? kSprite : kPlain;
                // Angles in degrees counter-clockwise from +x; phi = dir * angle grows
                // along the sweep, and the corners sit at 45 + 90k in phi as well.
                const float dir = img.fillClockwise_ ? -1.0f : 1.0f;
                const float start = 270.0f + 90.0f * static_cast<float>(img.fillOrigin_ & 3);
                const float sweep = fill * 360.0f;
                const auto at = [&](float deg) {
                    const float rad = deg * kDeg2Rad;
                    vec2 q(std::cos(rad), std::sin(rad));
                    return q / std::max(std::fabs(q.x), std::fabs(q.y));  // onto the square's edge
                };
                const vec2 ctr = r.centre(), half = r.size() * 0.5f;
                const auto emit = [&](vec2 q) {
                    const vec2 t = q * 0.5f + 0.5f;
                    d.vertex(ctr.x + q.x * half.x, ctr.y + q.y * half.y, uv.x + (uv.z - uv.x) * t.x,
                             uv.y + (uv.w - uv.y) * t.y, c, mode);
                };
                for (float a0 = 0; a0 < sweep;) {
                    const float phi = dir * (start + dir * a0);
                    const float rel = std::fmod(std::fmod(phi - 45.0f, 90.0f) + 90.0f, 90.0f);
                    float toCorner = 90.0f - rel;
                    if (toCorner < 1e-3f) toCorner += 90.0f;
                    const float a1 = std::min(sweep, a0 + toCorner);
                    emit(vec2(0));
                    emit(at(start + dir * a0));
                    emit(at(start + dir * a1));
                    a0 = a1;
                }
                return;
            }
        }
        sprite(s, r, c, scale, clip);
    };

    const auto slider = [&](Slider& sl, UiRect r) {
        const float h = r.size().y;
        const float inset = std::min(h * 0.5f, r.size().x * 0.25f);
        const float trackH = h * 0.3f;
        const float cy = r.centre().y;
        const float x0 = r.min.x + inset, x1 = r.max.x - inset;
        const float hx = x0 + (x1 - x0) * sl.normalizedValue();
        const UiRect track{vec2(x0 - trackH * 0.5f, cy - trackH * 0.5f),
                           vec2(x1 + trackH * 0.5f, cy + trackH * 0.5f)};
        const float sc = d.bar ? trackH / static_cast<float>(d.bar->height) : 1.0f;
        sprite(d.bar.get(), track, d.style.sliderTrack.clamped(), sc, track);
        UiRect clip = track;
        clip.max.x = hx;
        sprite(d.bar.get(), track, d.style.sliderFill.clamped(), sc, clip);
        const float hr = h * 0.5f;
        vec4 hc = d.style.sliderHandle.clamped();
        if (sl.dragging()) hc = vec4(glm::min(vec3(hc) * 1.1f, vec3(1)), hc.w);
        const UiRect handle{vec2(hx - hr, cy - hr), vec2(hx + hr, cy + hr)};
        sprite(d.knob.get(), handle, hc, 1.0f, handle);
    };

    const auto text = [&](Text& t, const UiRect& r, float scale) {
        vec4 c = t.color_.clamped();
        if (c.w <= 0 || t.text_.empty()) return;
        layoutText(t, r, scale);
        const float G = FontSet::kAtlasSize;
        const auto rows = [&d] { return static_cast<float>(d.fonts.atlasRows()); };
        const float off = std::max(1.0f, std::round(t.laidPixels_ * 0.06f));
        for (int pass = t.shadow_ ? 0 : 1; pass < 2; ++pass) {
            const vec4 pc =
                pass == 0 ? vec4(vec3(d.style.shadow.clamped()), d.style.shadow.a * c.w) : c;
            const vec2 shift = pass == 0 ? vec2(off, -off) : vec2(0);
            for (const Text::Placed& p : t.placed_) {
                if (!d.fonts.raster(p.glyph)) continue;
                const GlyphEntry& e = d.fonts.entry(p.glyph);
                if (e.width == 0 || e.height == 0) continue;
                const float x0 = std::round(r.min.x) + p.pen.x + e.left + shift.x;
                const float y1 = std::round(r.min.y) + p.pen.y + e.top + shift.y;
                d.quad(x0, y1 - e.height, x0 + e.width, y1, e.atlasX / G,
                       (e.atlasY + e.height) / rows(), (e.atlasX + e.width) / G, e.atlasY / rows(),
                       pc, kGlyph);
            }
        }
    };

    // What lies under an opaque full-screen image is not drawn: it would be painted over.
    // The covering image itself is a clear of the screen to its colour, the same pixels for
    // much less than a screen-filling quad.
    const std::size_t cover = lastCover();
    std::optional<vec4>& clear = d.clear;
    clear.reset();
    for (std::size_t i = cover < nodes_.size() ? cover : 0; i < nodes_.size(); ++i) {
        const Node& n = nodes_[i];
        const Button* btn = n.obj->getComponent<Button>();
        const bool pressed = btn && btn->pressed() && btn->interactable();
        for (const auto& comp : n.obj->components()) {
            auto* e = asElement(comp.get());
            if (!e || !e->isActiveAndEnabled()) continue;
            switch (e->uiKind()) {
                case UiElement::Kind::Image:
                    if (i == cover && e == n.image) {
                        const vec4 c = n.image->color_.clamped();
                        clear = pressed ? vec4(vec3(c) * d.style.pressedTint, 1) : vec4(vec3(c), 1);
                        break;
                    }
                    image(*static_cast<Image*>(e), n.rect, n.scale, pressed);
                    break;
                case UiElement::Kind::Slider:
                    slider(*static_cast<Slider*>(e), n.rect);
                    break;
                case UiElement::Kind::Text:
                    text(*static_cast<Text*>(e), n.rect, n.scale);
                    break;
                default:
                    break;
            }
        }
    }

    // The gamepad's or the keyboard's focus: an outline just outside the widget, on top of
    // everything.
    if (focus_ && focusShown())
        for (const Node& n : nodes_)
            if (n.obj == focus_) {
                const float t = std::max(2.0f, std::round(6.0f * n.scale));
                const float gap = std::round(5.0f * n.scale);
                const vec2 a = n.rect.min - vec2(gap), b = n.rect.max + vec2(gap);
                const vec4 c = d.style.focus.clamped();
                d.quad(a.x - t, a.y - t, b.x + t, a.y, white, white, white, white, c, kPlain);
                d.quad(a.x - t, b.y, b.x + t, b.y + t, white, white, white, white, c, kPlain);
                d.quad(a.x - t, a.y, a.x, b.y, white, white, white, white, c, kPlain);
                d.quad(b.x, a.y, b.x + t, b.y, white, white, white, white, c, kPlain);
                break;
            }

    return true;
}

// --- Installation -----------------------------------------------------------------------

void installUi(Engine& engine) {
    ComponentRegistry& r = engine.registry();
    r.add<Canvas>("Canvas");
    r.add<RectTransform>("RectTransform");
    r.add<Image>("Image");
    r.add<Text>("Text");
    r.add<Slider>("Slider");
    r.add<Button>("Button");
    r.add<FocusGroup>("FocusGroup");
    r.add<VirtualJoystick>("VirtualJoystick");

    auto book = std::make_shared<SpriteBook>();
    Engine* eng = &engine;
    engine.assets().registerKind("sprite", [book, eng](const std::string& name, std::string& err) {
        if (!book->loaded())
            book->load(eng->config().contentDir / "ui" / "sprites.json", eng->log());
        return std::static_pointer_cast<Asset>(
            book->make(name, err, eng->log(), &eng->buildCache()));
    });

    UiSystem& ui = engine.addSystem(std::make_unique<UiSystem>(engine));
    engine.buttonCentre = [&ui](const std::string& id) { return ui.buttonCentre(id); };
    engine.interfaceCoversScreen = [&ui] { return ui.coversScreen(); };
    engine.interfaceTint = [&ui] { return ui.screenTint(); };
}

}  // namespace nw
