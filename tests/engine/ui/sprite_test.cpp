// Sprites painted from recipes: the game's own book paints cleanly, shapes land where the
// recipe puts them, and a broken book falls back without stopping the game.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "engine/core/build_cache.h"
#include "engine/core/log.h"
#include "engine/ui/sprite.h"

namespace nw::test {
namespace {

using json = nlohmann::json;

int alphaAt(const Sprite& s, int x, int y) {
    return s.rgba[(static_cast<std::size_t>(y) * s.width + x) * 4 + 3];
}

TEST(SpriteBook, EveryRecipeOfTheGamePaintsWithoutComplaint) {
    Log log;
    log.quiet = true;
    SpriteBook book;
    book.load(std::string(NW_SOURCE_DIR) + "/content/ui/sprites.json", log);
    const auto names = book.names();
    // The pictures the game's screens ask for by name.
    for (const char* want :
         {"button", "panel",    "ring",     "knob",    "crosshair", "cross",  "key",   "carKey",
          "bolt",   "canister", "electric", "crowbar", "stone",     "shovel", "crank", "shears",
          "car",    "run",      "crouch",   "stand",   "hand",      "pause",  "map",   "bar"})
        EXPECT_TRUE(book.has(want)) << want;
    for (const std::string& n : names) {
        std::string err;
        const auto s = book.make(n, err, log);
        ASSERT_TRUE(s) << n << ": " << err;
        int opaque = 0;
        for (std::size_t i = 3; i < s->rgba.size(); i += 4) opaque += s->rgba[i] > 128;
        EXPECT_GT(opaque, 0) << n << " paints nothing";
    }
    EXPECT_TRUE(log.warnings().empty()) << log.warnings().front();
}

TEST(SpriteBook, ShapesCoverTheirAreaWithSoftEdgesAndHoles) {
    Log log;
    log.quiet = true;
    const json recipe = {{"size", {40, 20}},
                         {"shapes",
                          {{{"roundRect", {0, 0, 40, 20}}, {"radius", 8}, {"fill", "#ff0000"}},
                           {{"circle", {30, 10, 4}}, {"op", "erase"}}}}};
    const auto s = paintSprite(recipe, "test", log);
    ASSERT_EQ(s->width, 40);
    ASSERT_EQ(s->height, 20);
    EXPECT_EQ(alphaAt(*s, 10, 10), 255);
    EXPECT_EQ(s->rgba[(10 * 40 + 10) * 4 + 0], 255);  // red
    EXPECT_EQ(s->rgba[(10 * 40 + 10) * 4 + 1], 0);
    EXPECT_EQ(alphaAt(*s, 0, 0), 0);     // the rounded corner is cut away
    EXPECT_EQ(alphaAt(*s, 30, 10), 0);   // the hole
    EXPECT_EQ(alphaAt(*s, 20, 0), 255);  // a straight edge is full to the border pixel's centre
    EXPECT_TRUE(log.warnings().empty());
}

TEST(SpriteBook, BrokenInputIsReportedAndFallsBack) {
    Log log;
    log.quiet = true;
    // A faulty shape is skipped with a message naming the sprite and the shape.
    const json recipe = {
        {"size", {8, 8}},
        {"shapes", {{{"blob", {1, 2}}}, {{"circle", {4, 4}}}, {{"rect", {0, 0, 8, 8}}}}}};
    const auto s = paintSprite(recipe, "odd", log);
    EXPECT_EQ(alphaAt(*s, 4, 4), 255);
    ASSERT_EQ(log.warnings().size(), 2u);
    EXPECT_NE(log.warnings()[0].find("sprite \"odd\", shape 0"), std::string::npos);

    // A missing book: every sprite is a plain square, reported once.
    SpriteBook missing;
    missing.load("/nonexistent/sprites.json", log);
    std::string err;
    EXPECT_TRUE(missing.make("button", err, log));
    EXPECT_TRUE(missing.make("knob", err, log));
    EXPECT_EQ(log.warnings().size(), 3u);

    // A book that exists but lacks a name: that is the scene's fault and fails its load.
    SpriteBook book;
    book.loadJson(json{{"dot", {{"shapes", {{{"circle", {4, 4, 3}}}}}}}}, "book.json", log);
    EXPECT_FALSE(book.make("nope", err, log));
    EXPECT_NE(err.find("nope"), std::string::npos);
    EXPECT_TRUE(book.make("white", err, log));
}

// A sprite taken from the cache is the one painted, pixels, size and border; one whose
// recipe has faults is never kept, so its faults are told on every load.
TEST(SpriteBook, ACachedSpriteIsThePaintedOneAndAFaultyOneIsNotKept) {
    Log log;
    log.quiet = true;
    const auto dir =
        std::filesystem::temp_directory_path() / ("nw_sprite_cache_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    BuildCache cache;
    cache.open(dir, &log);
    SpriteBook book;
    book.loadJson(json{{"tab",
                        {{"size", {12, 6}},
                         {"border", {1, 2, 3, 4}},
                         {"shapes", {{{"roundRect", {0, 0, 12, 6}}, {"radius", 2}}}}}},
                       {"odd", {{"size", {8, 8}}, {"shapes", {{{"blob", {1, 2}}}}}}}},
                  "book.json", log);
    std::string err;
    const auto painted = book.make("tab", err, log, &cache);
    const auto taken = book.make("tab", err, log, &cache);
    ASSERT_TRUE(painted && taken);
    EXPECT_TRUE(std::filesystem::exists(cache.file("sprite-tab")));
    EXPECT_EQ(taken->width, 12);
    EXPECT_EQ(taken->height, 6);
    EXPECT_EQ(taken->border, painted->border);
    // Taken from the cache it holds its pixels only once they are wanted.
    EXPECT_TRUE(taken->rgba.empty());
    taken->ensurePixels();
    EXPECT_EQ(taken->rgba, painted->rgba);
    // Let go, and its cache entry gone, it is painted again from its recipe: the same picture.
    taken->releasePixels();
    std::filesystem::remove(cache.file("sprite-tab"));
    taken->ensurePixels();
    EXPECT_EQ(taken->rgba, painted->rgba);

    const std::size_t warned = log.warnings().size();
    book.make("odd", err, log, &cache);
    book.make("odd", err, log, &cache);
    EXPECT_EQ(log.warnings().size(), warned + 2);
    EXPECT_FALSE(std::filesystem::exists(cache.file("sprite-odd")));
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace nw::test
