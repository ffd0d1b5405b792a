// The interface's first plain rectangles blended into the 3D picture instead of over the screen:
// whatever part of them the renderer takes, the pixels come out as drawing every quad in order
// over the picture; and the batcher's runs, which reorder quads that do not overlap. The screen
// here is a small 8-bit picture blended as the GPU's blender does.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "engine/ui/batcher.h"

namespace nw::test {
namespace {

constexpr int kW = 96, kH = 64;
using Picture = std::vector<std::array<std::uint8_t, 4>>;

struct Quad {
    float x0, y0, x1, y1;
    std::array<std::uint8_t, 4> rgba;  // premultiplied
    bool plain = true;                 // else a sprite
};

void add(std::vector<UiVertex>& v, const Quad& q) {
    const float mode = q.plain ? UiBatcher::kPlain : UiBatcher::kSprite;
    const float c[6][2] = {{q.x0, q.y0}, {q.x1, q.y0}, {q.x1, q.y1},
                           {q.x0, q.y0}, {q.x1, q.y1}, {q.x0, q.y1}};
    for (const auto& p : c) {
        UiVertex u{p[0], p[1], 0, 0, {}, mode};
        std::copy(q.rgba.begin(), q.rgba.end(), u.rgba);
        v.push_back(u);
    }
}

// dst * (255 - a) / 255 rounded as the blender rounds it, plus the colour.
void blend(std::array<std::uint8_t, 4>& dst, const std::uint8_t* rgba) {
    for (int k = 0; k < 4; ++k) {
        const int t = dst[k] * (255 - rgba[3]);
        dst[k] = static_cast<std::uint8_t>(std::min(255, rgba[k] + ((t + (t >> 8) + 128) >> 8)));
    }
}

// Every quad of verts (six vertices each) over the pixels whose centres lie inside it.
void draw(const std::vector<UiVertex>& verts, Picture& pic) {
    for (std::size_t i = 0; i + 6 <= verts.size(); i += 6) {
        const UiVertex& a = verts[i];
        const UiVertex& b = verts[i + 2];
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                if (x + 0.5f > a.x && x + 0.5f < b.x && y + 0.5f > a.y && y + 0.5f < b.y)
                    blend(pic[static_cast<std::size_t>(y * kW + x)], a.rgba);
    }
}

// What the renderer does with a tint: each rectangle blended into the picture over
// folded[k] outside the wide keep boxes.
void blendInto(const ScreenTint& t, Picture& pic) {
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            for (int r = 0; r < t.rects; ++r) {
                bool kept = false;
                for (int k = 0; k < t.keeps; ++k) kept = kept || t.wideKeep[k].holds(x, y);
                if (t.folded[r].holds(x, y) && !kept)
                    blend(pic[static_cast<std::size_t>(y * kW + x)], t.rect[r].rgba);
            }
}

Picture noise() {
    std::mt19937 rng(7);
    Picture p(kW * kH);
    for (auto& px : p)
        for (auto& c : px) c = static_cast<std::uint8_t>(rng() & 255);
    return p;
}

// The renderer's ways of taking a tint: all of each rectangle with the keep boxes as they are,
// or only whole 2x2 texels (a half-size picture), the keep boxes grown to them.
enum class Take { Whole, Texels };
void take(ScreenTint& t, Take how) {
    const auto down = [](int v) { return v & ~1; };
    const auto up = [](int v) { return (v + 1) & ~1; };
    for (int k = 0; k < t.keeps; ++k) {
        const auto& b = t.keep[k];
        t.wideKeep[k] =
            how == Take::Whole ? b : ScreenTint::Box{down(b.x0), down(b.y0), up(b.x1), up(b.y1)};
    }
    for (int r = 0; r < t.rects; ++r) {
        const auto& b = t.rect[r].box;
        ScreenTint::Box& f = t.folded[r];
        f = how == Take::Whole ? b : ScreenTint::Box{up(b.x0), up(b.y0), down(b.x1), down(b.y1)};
        // As the renderer: none of it where an earlier one it reaches stayed out.
        for (int e = 0; e < r && !f.empty(); ++e) {
            const auto& ef = t.folded[e];
            if (f.overlaps(t.rect[e].box) &&
                !(!ef.empty() && f.x0 >= ef.x0 && f.x1 <= ef.x1 && f.y0 >= ef.y0 && f.y1 <= ef.y1))
                f = {};
        }
    }
    t.applied = true;
}

struct Case {
    const char* name;
    std::vector<Quad> quads;
    int rectsTaken;
};

const Quad kDimmer{0, 0, kW, kH, {0, 0, 0, 140}};
const Quad kMiddle{20.333f, 12.667f, 75.667f, 51.333f, {2, 2, 3, 226}};

std::vector<Case> cases() {
    std::vector<Case> out;
    // A menu under a dimmer, then a framed panel with a button and a label on it.
    out.push_back({"menu, dimmer, panel",
                   {{4.25f, 40.75f, 30.5f, 58.25f, {90, 20, 18, 242}, false},
                    {5, 41, 14.5f, 50, {200, 40, 30, 255}, false},
                    {8.3f, 8.3f, 20.7f, 16.7f, {25, 27, 33, 224}, true},
                    kDimmer,
                    {14.333f, 12.667f, 20.333f, 51.333f, {20, 22, 26, 240}, false},
                    kMiddle,
                    {75.667f, 12.667f, 81.667f, 51.333f, {20, 22, 26, 240}, false},
                    {30.2f, 20.2f, 60.8f, 30.8f, {100, 20, 18, 242}, true},
                    {35.5f, 22.25f, 44.75f, 28.5f, {230, 230, 235, 255}, false}},
                   3});
    // Something drawn between the two, over part of the second.
    out.push_back({"between the dimmer and the middle",
                   {kDimmer, {60.2f, 40.1f, 90.7f, 60.3f, {10, 80, 10, 200}, false}, kMiddle},
                   2});
    // More widgets under the dimmer than keep boxes.
    {
        Case c{"many widgets under the dimmer", {}, 1};
        for (int i = 0; i < 14; ++i)
            c.quads.push_back({3.0f + 6.5f * i,
                               3.25f + 4.0f * (i % 5),
                               7.2f + 6.5f * i,
                               6.5f + 4.0f * (i % 5),
                               {static_cast<std::uint8_t>(i * 15), 40, 40, 250},
                               i % 2 == 0});
        c.quads.push_back(kDimmer);
        out.push_back(c);
    }
    // A rectangle whose edge lies on pixel centres is drawn as it is; a small one after the
    // dimmer is taken, one smaller still is not.
    out.push_back({"edge on centres, small",
                   {kDimmer,
                    {10.5f, 10, 80, 50, {3, 3, 3, 200}},
                    {40.25f, 30.25f, 50.75f, 40.75f, {50, 0, 0, 128}},
                    {60.25f, 30.25f, 64.75f, 34.75f, {0, 50, 0, 128}}},
                   2});
    // Buttons' middles on the panel, one with a label over it, one across the middle's edge
    // (where the middle is drawn over the screen, it must be too), one over another, one over
    // a picture drawn before it; and a small rectangle before the dimmer, which is not taken: the
    // dimmer would reach it.
    out.push_back({"buttons on the panel",
                   {{50.25f, 2.25f, 60.75f, 9.75f, {40, 10, 10, 230}},
                    kDimmer,
                    kMiddle,
                    {24.25f, 16.25f, 44.75f, 30.75f, {30, 8, 8, 220}},
                    {28.5f, 20.5f, 36.25f, 26.75f, {240, 240, 240, 255}, false},
                    {68.25f, 16.25f, 84.75f, 30.75f, {8, 30, 8, 220}},
                    {52.25f, 36.25f, 58.75f, 40.75f, {200, 200, 40, 230}, false},
                    {50.25f, 34.25f, 70.75f, 46.75f, {8, 8, 30, 220}},
                    {56.25f, 38.25f, 74.75f, 49.75f, {60, 8, 30, 200}}},
                   6});
    return out;
}

TEST(UiTint, RectanglesTakenByTheRendererLeaveThePixelsAsDrawingEveryQuad) {
    for (const Case& c : cases())
        for (const Take how : {Take::Whole, Take::Texels}) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(how == Take::Whole ? "whole" : "texels");
            std::vector<UiVertex> verts;
            for (const Quad& q : c.quads) add(verts, q);
            Picture want = noise();
            draw(verts, want);

            UiTintPlanner planner;
            ScreenTint tint;
            planner.plan(verts, kW, kH, tint);
            EXPECT_EQ(tint.rects, c.rectsTaken);
            EXPECT_LE(tint.keeps, ScreenTint::kMaxKeeps);
            take(tint, how);
            Picture got = noise();
            blendInto(tint, got);
            std::vector<UiVertex> rest;
            planner.remaining(verts, tint, rest);
            draw(rest, got);
            int wrong = 0;
            for (std::size_t i = 0; i < want.size(); ++i) wrong += want[i] != got[i];
            EXPECT_EQ(wrong, 0);
        }
}

TEST(UiTint, NothingToTakeWithoutALargePlainRectangle) {
    std::vector<UiVertex> verts;
    add(verts, {0, 0, kW, kH, {0, 0, 0, 140}, false});  // a sprite, however large
    add(verts, {10.25f, 10.25f, 20.75f, 20.75f, {0, 0, 0, 140}});
    UiTintPlanner planner;
    ScreenTint tint;
    planner.plan(verts, kW, kH, tint);
    EXPECT_EQ(tint.rects, 0);
}

// The batcher's runs: quads that overlap nothing they pass join an earlier run of their kind;
// the picture is that of drawing every quad in the order given.
TEST(UiRunOrder, FewerRunsWithThePixelsOfDrawingInOrder) {
    std::vector<Case> all = cases();
    std::mt19937 rng(11);
    Case crowd{"random quads", {}, 0};
    const auto at = [&](float range) { return static_cast<float>(rng() % 1000) * range / 1000; };
    for (int i = 0; i < 60; ++i) {
        const float x = at(kW - 8), y = at(kH - 8);
        crowd.quads.push_back({x,
                               y,
                               x + 1 + at(20),
                               y + 1 + at(14),
                               {static_cast<std::uint8_t>(rng() % 200),
                                static_cast<std::uint8_t>(rng() % 200), 60, 220},
                               rng() % 2 == 0});
    }
    all.push_back(crowd);
    for (const Case& c : all) {
        SCOPED_TRACE(c.name);
        std::vector<UiVertex> verts;
        int changes = 0;
        for (const Quad& q : c.quads) {
            changes += verts.empty() ||
                       (static_cast<int>(verts.back().mode) == UiBatcher::kPlain) != q.plain;
            add(verts, q);
        }
        UiRunOrder order;
        std::vector<UiVertex> ordered;
        order.order(verts, kW, kH, ordered);
        EXPECT_LE(order.runs(), changes);
        int runs = 0;
        for (std::size_t i = 0; i < ordered.size(); ++i)
            runs += i == 0 || ordered[i].mode != ordered[i - 1].mode;
        EXPECT_EQ(runs, order.runs());
        Picture want = noise(), got = noise();
        draw(verts, want);
        draw(ordered, got);
        int wrong = 0;
        for (std::size_t i = 0; i < want.size(); ++i) wrong += want[i] != got[i];
        EXPECT_EQ(wrong, 0);
    }
    // The menu's two sprites, a button, the dimmer and a framed panel with a labelled button:
    // nine quads of alternating kinds in three runs.
    std::vector<UiVertex> panel, ordered;
    for (const Quad& q : all[0].quads) add(panel, q);
    UiRunOrder order;
    order.order(panel, kW, kH, ordered);
    EXPECT_EQ(order.runs(), 3);
}

}  // namespace
}  // namespace nw::test
