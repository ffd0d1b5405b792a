// Folding a plain rectangle into a later one it holds: the same picture (to within a level of
// rounding) from fewer blended pixels, and no fold where something drawn in between would
// show the difference.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/ui/batcher.h"

namespace nw::test {
namespace {

constexpr int kW = 40, kH = 30;
using Picture = std::vector<std::array<float, 3>>;

void quad(std::vector<UiVertex>& v, float x0, float y0, float x1, float y1,
          std::array<std::uint8_t, 4> rgba, UiBatcher::Mode mode = UiBatcher::kPlain) {
    const float xs[6] = {x0, x1, x1, x0, x1, x0}, ys[6] = {y0, y0, y1, y0, y1, y1};
    for (int k = 0; k < 6; ++k)
        v.push_back(
            {xs[k], ys[k], 0, 0, {rgba[0], rgba[1], rgba[2], rgba[3]}, static_cast<float>(mode)});
}

// Blends each quad (premultiplied over) onto a grey screen at the pixels whose centres it
// covers, rounding to 8 bits after each quad as a framebuffer does; counts blended pixels.
Picture paint(const std::vector<UiVertex>& v, int& blended) {
    Picture p(kW * kH, {128, 128, 128});
    blended = 0;
    for (std::size_t q = 0; q + 6 <= v.size(); q += 6) {
        const float x0 = v[q].x, y0 = v[q].y, x1 = v[q + 2].x, y1 = v[q + 2].y;
        const float keep = 1.0f - v[q].rgba[3] / 255.0f;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                if (x + 0.5f < x0 || x + 0.5f >= x1 || y + 0.5f < y0 || y + 0.5f >= y1) continue;
                ++blended;
                for (int c = 0; c < 3; ++c) {
                    float& px = p[y * kW + x][c];
                    px = std::nearbyint(v[q].rgba[c] + keep * px);
                }
            }
    }
    return p;
}

float largestDifference(const Picture& a, const Picture& b) {
    float worst = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(a[i][c] - b[i][c]));
    return worst;
}

// A screen as the menu's panels draw it: a widget, the whole-screen dimmer, the panel's
// border round its middle, the middle, and a label over the middle.
std::vector<UiVertex> panelFrame() {
    std::vector<UiVertex> v;
    quad(v, 2, 2, 12, 8, {90, 20, 20, 230});                      // a button under the dimmer
    quad(v, 0, 0, kW, kH, {0, 0, 0, 140});                        // dimmer
    quad(v, 8, 4, 32, 6, {14, 16, 19, 240}, UiBatcher::kSprite);  // border, below the middle
    quad(v, 8, 24, 32, 26, {14, 16, 19, 240}, UiBatcher::kSprite);
    quad(v, 8.5f, 6, 31.5f, 24, {1, 1, 2, 226});  // middle, off whole pixels as a scaled panel is
    quad(v, 12, 10, 20, 14, {200, 200, 200, 255}, UiBatcher::kGlyph);  // a label
    return v;
}

TEST(FoldPlainUnder, PanelOverADimmerKeepsItsPixelsWithLessBlending) {
    const auto in = panelFrame();
    std::vector<UiVertex> out;
    UiBatcher::foldPlainUnder(in, out);
    int before = 0, after = 0;
    const Picture want = paint(in, before), got = paint(out, after);
    EXPECT_LE(largestDifference(want, got), 1.0f);
    EXPECT_EQ(before - after, 23 * 18);  // the middle's place is blended once, not twice
    // Quads before and after the pair keep their place in the order.
    EXPECT_EQ(out.front().x, in.front().x);
    EXPECT_EQ(out.back().rgba[0], 200);
}

TEST(FoldPlainUnder, LeavesTheFrameAsItIsWhereAFoldWouldShow) {
    struct Case {
        const char* what;
        std::vector<UiVertex> frame;
    };
    std::vector<Case> cases;
    {
        auto v = panelFrame();  // a glyph between dimmer and middle, over the middle's place
        std::vector<UiVertex> over;
        quad(over, 10, 8, 14, 12, {255, 255, 255, 255}, UiBatcher::kGlyph);
        v.insert(v.begin() + 12, over.begin(), over.end());
        cases.push_back({"something in between over the middle", v});
    }
    {
        std::vector<UiVertex> v;
        quad(v, 0, 0, kW, kH, {0, 0, 0, 140});
        quad(v, 8, 6, 32, 24, {1, 1, 2, 226}, UiBatcher::kSprite);
        cases.push_back({"textured middle", v});
    }
    {
        std::vector<UiVertex> v;
        quad(v, 10, 10, 20, 20, {0, 0, 0, 140});
        quad(v, 8, 6, 32, 24, {1, 1, 2, 226});
        cases.push_back({"later quad reaching past the first", v});
    }
    for (const Case& c : cases) {
        std::vector<UiVertex> out;
        UiBatcher::foldPlainUnder(c.frame, out);
        ASSERT_EQ(out.size(), c.frame.size()) << c.what;
        for (std::size_t i = 0; i < out.size(); ++i) {
            EXPECT_EQ(out[i].x, c.frame[i].x) << c.what;
            EXPECT_EQ(out[i].rgba[3], c.frame[i].rgba[3]) << c.what;
        }
    }
}

}  // namespace
}  // namespace nw::test
