#pragma once
// What the interface lays over the screen's picture before anything else this frame: plain
// rectangles (the dimmer under a panel, the panel's one-colour middle, the buttons' on it). When
// the picture is a camera's reduced-size one enlarged texel for pixels, the renderer can blend them
// into that picture before it is enlarged, over a quarter of the pixels, where a texel's pixels all
// get the same; the interface then blends them only where the renderer did not.
#include <algorithm>
#include <cstdint>
#include <vector>

namespace nw {

struct ScreenTint {
    static constexpr int kMaxRects = 12, kMaxKeeps = 8;
    // Whole pixels x0..x1-1, y0..y1-1 (origin bottom left).
    struct Box {
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        bool empty() const { return x1 <= x0 || y1 <= y0; }
        bool holds(int x, int y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
        bool overlaps(const Box& o) const {
            return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1;
        }
        // Calls corner(x, y) for the six corners of the box as two triangles, in the order
        // the interface draws its quads: (x0, y0) (x1, y0) (x1, y1), (x0, y0) (x1, y1) (x0, y1).
        template <class Corner>
        void triangles(Corner corner) const {
            const float fx0 = static_cast<float>(x0), fx1 = static_cast<float>(x1);
            const float fy0 = static_cast<float>(y0), fy1 = static_cast<float>(y1);
            corner(fx0, fy0), corner(fx1, fy0), corner(fx1, fy1);
            corner(fx0, fy0), corner(fx1, fy1), corner(fx0, fy1);
        }
    };
    struct Rect {
        Box box;
        std::uint8_t rgba[4] = {0, 0, 0, 0};  // premultiplied by alpha
    };
    int width = 0, height = 0;  // the screen they were laid out on
    // Blended in this order, each as a plain quad with premultiplied alpha (one, one minus
    // source alpha).
    int rects = 0;
    Rect rect[kMaxRects];
    // Where the interface draws something before one of the rectangles: they must stay over
    // it there, so the renderer leaves these places alone.
    int keeps = 0;
    Box keep[kMaxKeeps];

    // Set by the renderer when it blended the rectangles into the picture this frame:
    // rectangle k went into the picture over the pixels of folded[k] outside every wideKeep
    // (the keep boxes grown to whole texels of the picture).
    bool applied = false;
    Box folded[kMaxRects];
    Box wideKeep[kMaxKeeps];

    // The parts of `within` where inside(x, y) holds, as boxes that do not overlap, found by
    // cutting it along every edge of `cuts` (inside is asked once per part, at its corner).
    template <class Inside>
    static void pieces(const Box& within, const Box* cuts, int count, Inside inside,
                       std::vector<Box>& out) {
        if (within.empty()) return;
        int xs[2 * (kMaxRects + kMaxKeeps) + 2], ys[2 * (kMaxRects + kMaxKeeps) + 2];
        int nx = 0, ny = 0;
        xs[nx++] = within.x0, xs[nx++] = within.x1, ys[ny++] = within.y0, ys[ny++] = within.y1;
        for (int i = 0; i < count && nx + 2 <= static_cast<int>(std::size(xs)); ++i) {
            xs[nx++] = std::clamp(cuts[i].x0, within.x0, within.x1);
            xs[nx++] = std::clamp(cuts[i].x1, within.x0, within.x1);
            ys[ny++] = std::clamp(cuts[i].y0, within.y0, within.y1);
            ys[ny++] = std::clamp(cuts[i].y1, within.y0, within.y1);
        }
        std::sort(xs, xs + nx), std::sort(ys, ys + ny);
        nx = static_cast<int>(std::unique(xs, xs + nx) - xs);
        ny = static_cast<int>(std::unique(ys, ys + ny) - ys);
        for (int j = 0; j + 1 < ny; ++j) {
            bool open = false;  // the row's last part still grows
            for (int i = 0; i + 1 < nx; ++i) {
                if (!inside(xs[i], ys[j])) {
                    open = false;
                    continue;
                }
                if (open)
                    out.back().x1 = xs[i + 1];
                else
                    out.push_back({xs[i], ys[j], xs[i + 1], ys[j + 1]});
                open = true;
            }
        }
    }
};

}  // namespace nw
