// Draws a canvas with every kind of widget and a line in each language into an offscreen
// GL context and saves it as /tmp/nightwail_ui.png, for a look by eye. Skipped where no GL
// 3.3 context can be made.
#include <gtest/gtest.h>

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include "ui_fixture.h"

namespace nw::test {
namespace {

using json = nlohmann::json;

// An SDL window and GL context for the test, released in reverse order.
class GlContext {
  public:
    GlContext(int w, int h) {
        if (SDL_Init(SDL_INIT_VIDEO) != 0) return;
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        window_ = SDL_CreateWindow("ui", 0, 0, w, h, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (window_) context_ = SDL_GL_CreateContext(window_);
        if (context_) SDL_GL_MakeCurrent(window_, context_);
    }
    ~GlContext() {
        if (context_) SDL_GL_DeleteContext(context_);
        if (window_) SDL_DestroyWindow(window_);
        SDL_Quit();
    }
    GlContext(const GlContext&) = delete;
    GlContext& operator=(const GlContext&) = delete;
    bool ok() const { return context_ != nullptr; }

  private:
    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
};

json text(const std::string& s, float size = 40, const char* align = "middleCenter",
          bool bold = false) {
    return {
        {"type", "Text"}, {"text", s}, {"fontSize", size}, {"alignment", align}, {"bold", bold}};
}
json img(const std::string& sprite, json colour = {1, 1, 1, 1}) {
    json j = {{"type", "Image"}, {"color", colour}};
    if (!sprite.empty()) j["sprite"] = "asset:sprite/" + sprite;
    return j;
}

// An engine with the interface on the game's content, its screen w x h.
std::unique_ptr<Engine> uiEngine(int w, int h) {
    EngineConfig cfg;
    cfg.contentDir = std::string(NW_SOURCE_DIR) + "/content";
    cfg.headless = true;
    auto engine = std::make_unique<Engine>(cfg);
    engine->log().quiet = true;
    installUi(*engine);
    engine->input().setScreenSize(vec2(w, h));
    return engine;
}

// One frame of the engine drawn over a grey screen, and its w x h pixels read back (RGBA).
std::vector<unsigned char> frameOverGrey(Engine& engine, int w, int h) {
    std::vector<unsigned char> px(static_cast<std::size_t>(w) * h * 4);
    glViewport(0, 0, w, h);
    glClearColor(0.5f, 0.5f, 0.5f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    engine.frame(1.0f / 60);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    return px;
}

TEST(UiScreenshot, DrawsEveryWidgetKindAndEveryLanguage) {
    const int W = 1600, H = 900;
    GlContext gl(W, H);
    if (!gl.ok()) GTEST_SKIP() << "no GL 3.3 context: " << SDL_GetError();
    {
        const auto owned = uiEngine(W, H);
        Engine& engine = *owned;
        engine.registry().add<Counter>("Counter");

        json objs = json::array(
            {{{"id", "game"}, {"components", {{{"type", "Counter"}}}}}, canvasObject()});
        const auto add = [&](json o) { objs.push_back(std::move(o)); };
        // Left column: the seven languages on a panel.
        add(widget("langs", "canvas", {40, -40}, {860, 700}, json::array({img("panel")}), {0, 1},
                   {0, 1}));
        const char* lines[] = {"Continue — Find 3 components to fix your car.",
                               "Продолжить — Мои руки заняты.",
                               "Fortsetzen — Geschwindigkeit anzeigen",
                               "継続する — ゲームのルール",
                               "계속하다 — 게임의 규칙",
                               "Continuer — Règles du jeu: Paramètres",
                               "Kontynuuj — Szybkość przeglądania, Zakończ"};
        for (int i = 0; i < 7; ++i)
            add(widget("lang" + std::to_string(i), "langs", {36, -40.0f - i * 74}, {800, 64},
                       json::array({text(lines[i], 34, "middleLeft")}), {0, 1}, {0, 1}));
        add(widget("title", "langs", {0, 24}, {800, 80},
                   json::array({text("YOU ARE DEAD · ВЫ ПОГИБЛИ · あなたが死んでいる", 44,
                                     "lowerCenter", true)}),
                   {0.5f, 0}, {0.5f, 0}));
        // Right: buttons with captions, a pressed one, a slider, a wrapped paragraph.
        add(widget(
            "continue", "canvas", {-60, -60}, {420, 110},
            json::array({img("button"), {{"type", "Button"}, {"onClick", {"#game:Counter.Tap"}}}}),
            {1, 1}, {1, 1}));
        add(widget("continue-label", "continue", {0, 0}, {400, 100},
                   json::array({text("Продолжить", 44)})));
        add(widget(
            "exit", "canvas", {-60, -190}, {420, 110},
            json::array({img("button"), {{"type", "Button"}, {"onClick", {"#game:Counter.Tap"}}}}),
            {1, 1}, {1, 1}));
        add(widget("exit-label", "exit", {0, 0}, {400, 100},
                   json::array({text("出口 / 출구 / Exit", 44)})));
        add(widget(
            "slider", "canvas", {-60, -340}, {420, 70},
            json::array({{{"type", "Slider"}, {"minValue", 1}, {"maxValue", 10}, {"value", 5}}}),
            {1, 1}, {1, 1}));
        add(widget("para", "canvas", {-60, -430}, {420, 200},
                   json::array({text(
                       "Start the generator to lower the bridge. 発電機を始動して橋を下げます。",
                       32, "upperLeft")}),
                   {1, 1}, {1, 1}));
        // Bottom: the joystick, the stamina bar half full, a radial fill, item icons.
        add({{"id", "stick"},
             {"parent", "#canvas"},
             {"position", {240, 240, 0}},
             {"components",
              {{{"type", "RectTransform"},
                {"anchorMin", {0, 0}},
                {"anchorMax", {0, 0}},
                {"sizeDelta", {300, 300}}},
               img("ring"),
               {{"type", "VirtualJoystick"}, {"knob", "#knob"}}}}});
        add(widget("knob", "stick", {50, 30}, {130, 130}, json::array({img("knob")})));
        add(widget("barBack", "canvas", {0, 40}, {600, 28},
                   json::array({img("bar", {0.1, 0.1, 0.12, 0.9})}), {0.5f, 0}, {0.5f, 0}));
        add(widget("bar", "barBack", {0, 0}, {600, 28},
                   json::array({{{"type", "Image"},
                                 {"sprite", "asset:sprite/bar"},
                                 {"color", "#c9a227"},
                                 {"fillMethod", "horizontal"},
                                 {"fillAmount", 0.6}}})));
        add(widget("radial", "canvas", {-80, 260}, {140, 140},
                   json::array({{{"type", "Image"},
                                 {"sprite", "asset:sprite/roundButton"},
                                 {"fillMethod", "radial"},
                                 {"fillAmount", 0.7}}}),
                   {1, 0}, {1, 0}));
        add(widget("run", "radial", {0, 0}, {90, 90}, json::array({img("run")})));
        const char* icons[] = {"key",     "carKey", "bolt",   "canister", "electric",
                               "crowbar", "stone",  "shovel", "crank",    "shears",
                               "car",     "run",    "crouch", "stand",    "hand",
                               "pause",   "map",    "gear",   "back",     "crosshair"};
        for (int i = 0; i < 20; ++i) {
            const std::string id = std::string("icon-") + icons[i];
            add(widget(id, "canvas", {-1150.0f + (i % 10) * 112, 210.0f - (i / 10) * 112}, {96, 96},
                       json::array({img("roundButton")}), {1, 0}, {0, 0}));
            add(widget(id + "-pic", id, {0, 0}, {64, 64}, json::array({img(icons[i])})));
        }
        add(widget("crossed", "icon-canister", {0, 0}, {80, 80}, json::array({img("cross")})));

        std::string err;
        ASSERT_TRUE(
            engine.loadSceneFromJson("shot", json{{"objects", objs}}.dump(), "shot.json", err))
            << err;
        UiSystem& ui = *engine.system<UiSystem>();

        glViewport(0, 0, W, H);
        glClearColor(0.09f, 0.11f, 0.14f, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        // Hold the exit button so its pressed look shows.
        const vec2 exitAt = ui.screenRect(*engine.scene().findById("exit"))->centre();
        engine.input().touchEvent(0, TouchPhase::Began, exitAt);
        engine.frame(1.0f / 60);
        ASSERT_TRUE(ui.graphicsReady());
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

        std::vector<unsigned char> px(static_cast<std::size_t>(W) * H * 4);
        glReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        const auto at = [&](vec2 p) {
            const std::size_t i =
                (static_cast<std::size_t>(p.y) * W + static_cast<std::size_t>(p.x)) * 4;
            return glm::ivec3(px[i], px[i + 1], px[i + 2]);
        };
        // The knob is light, a button's fill dark but not the clear colour, the held one darker.
        const vec2 knob = ui.screenRect(*engine.scene().findById("knob"))->centre();
        EXPECT_GT(at(knob).x, 150);
        const vec2 cont = ui.screenRect(*engine.scene().findById("continue"))->min + vec2(12, 50);
        EXPECT_NE(at(cont), at(vec2(W / 2, H / 2)));
        // Text was drawn: some pixels in the first language line are bright.
        const auto line = *ui.screenRect(*engine.scene().findById("lang0"));
        int bright = 0;
        for (int y = static_cast<int>(line.min.y); y < static_cast<int>(line.max.y); ++y)
            for (int x = static_cast<int>(line.min.x); x < static_cast<int>(line.max.x); ++x)
                bright += at(vec2(x, y)).x > 200;
        EXPECT_GT(bright, 200);

        // Rows bottom-up in GL; the PNG wants them top-down.
        std::vector<unsigned char> flipped(px.size());
        for (int y = 0; y < H; ++y)
            std::copy_n(&px[static_cast<std::size_t>(H - 1 - y) * W * 4], W * 4,
                        &flipped[static_cast<std::size_t>(y) * W * 4]);
        EXPECT_TRUE(stbi_write_png("/tmp/nightwail_ui.png", W, H, 4, flipped.data(), W * 4));
        for (const auto& w : engine.log().warnings()) ADD_FAILURE() << w;
        ui.releaseGraphics();
    }
}

// Plain rectangles, sprites and glyphs each have their own shader; what is drawn later
// still lands on top, and nothing under an opaque full-screen panel is drawn at all.
TEST(UiScreenshot, WidgetsDrawInOrderAndAFullScreenPanelHidesWhatIsUnder) {
    const int W = 192, H = 108;  // a tenth of the reference size
    GlContext gl(W, H);
    if (!gl.ok()) GTEST_SKIP() << "no GL 3.3 context: " << SDL_GetError();
    const auto owned = uiEngine(W, H);
    Engine& engine = *owned;
    // A blue plain square, a yellow disc (a sprite) on it, a red plain square on the disc,
    // a glyph, then (off at first) a black panel over everything with a white square on it.
    const json objs = json::array(
        {canvasObject(),
         widget("blue", "canvas", {-400, 0}, {600, 600}, json::array({img("", {0, 0, 1, 1})})),
         widget("disc", "blue", {0, 0}, {400, 400}, json::array({img("circle", {1, 1, 0, 1})})),
         widget("red", "disc", {0, 0}, {100, 100}, json::array({img("", {1, 0, 0, 1})})),
         widget("mark", "canvas", {500, 0}, {400, 400}, json::array({text("#", 380)})),
         {{"id", "cover"},
          {"parent", "#canvas"},
          {"active", false},
          {"components",
           {{{"type", "RectTransform"}, {"anchorMin", {0, 0}}, {"anchorMax", {1, 1}}},
            img("", {0, 0, 0, 1})}}},
         widget("white", "cover", {0, 0}, {200, 200}, json::array({img("", {1, 1, 1, 1})}))});
    std::string err;
    ASSERT_TRUE(
        engine.loadSceneFromJson("order", json{{"objects", objs}}.dump(), "order.json", err))
        << err;
    UiSystem& ui = *engine.system<UiSystem>();
    std::vector<unsigned char> px(static_cast<std::size_t>(W) * H * 4);
    const auto drawAndRead = [&] { px = frameOverGrey(engine, W, H); };
    const auto at = [&](const char* id, vec2 offset = {0, 0}) {
        const vec2 p = ui.screenRect(*engine.scene().findById(id))->centre() + offset;
        const std::size_t i =
            (static_cast<std::size_t>(p.y) * W + static_cast<std::size_t>(p.x)) * 4;
        return glm::ivec3(px[i], px[i + 1], px[i + 2]);
    };
    const auto brightIn = [&](const char* id) {
        const UiRect r = *ui.screenRect(*engine.scene().findById(id));
        int n = 0;
        for (int y = static_cast<int>(r.min.y); y < static_cast<int>(r.max.y); ++y)
            for (int x = static_cast<int>(r.min.x); x < static_cast<int>(r.max.x); ++x)
                n += px[(static_cast<std::size_t>(y) * W + x) * 4] > 200;
        return n;
    };

    drawAndRead();
    ASSERT_TRUE(ui.graphicsReady());
    EXPECT_FALSE(ui.coversScreen());
    EXPECT_EQ(at("red"), glm::ivec3(255, 0, 0));
    EXPECT_EQ(at("red", {12, 0}), glm::ivec3(255, 255, 0));
    EXPECT_EQ(at("blue", {0, 27}), glm::ivec3(0, 0, 255));
    EXPECT_GT(brightIn("mark"), 50);

    engine.scene().findById("cover")->setActive(true);
    drawAndRead();
    EXPECT_TRUE(ui.coversScreen());
    EXPECT_EQ(at("white"), glm::ivec3(255, 255, 255));
    for (const char* under : {"red", "blue"}) EXPECT_EQ(at(under), glm::ivec3(0, 0, 0)) << under;
    EXPECT_EQ(brightIn("mark"), 0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    for (const auto& w : engine.log().warnings()) ADD_FAILURE() << w;
    ui.releaseGraphics();
}

// The sprite and glyph atlases start short and grow as pictures and glyphs come; what was
// drawn before, in the same frame or earlier ones, looks the same after.
TEST(UiScreenshot, TheAtlasesGrowWithoutMovingWhatIsDrawn) {
    const int W = 384, H = 216;
    GlContext gl(W, H);
    if (!gl.ok()) GTEST_SKIP() << "no GL 3.3 context: " << SDL_GetError();
    const auto owned = uiEngine(W, H);
    Engine& engine = *owned;
    // A nine-sliced button, a line of text and a panel, and between them in drawing order
    // (off at first) every picture of the game and text at many sizes, more than the first
    // rows of either atlas hold.
    json objs = json::array(
        {canvasObject(),
         widget("first", "canvas", {-700, 350}, {400, 300}, json::array({img("button")})),
         widget("words", "canvas", {0, 350}, {900, 200}, json::array({text("Nightwail", 90)})),
         {{"id", "crowd"}, {"parent", "#canvas"}, {"active", false}},
         widget("last", "canvas", {700, 350}, {400, 300}, json::array({img("panel")}))});
    const std::string letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (const float size : {300.0f, 400.0f, 500.0f})
        for (std::size_t i = 0; i < letters.size(); i += 6)
            objs.push_back(widget("text" + std::to_string(objs.size()), "crowd", {0, -300},
                                  {1900, 300}, json::array({text(letters.substr(i, 6), size)})));
    std::ifstream in(std::string(NW_SOURCE_DIR) + "/content/ui/sprites.json");
    const json book = json::parse(in);
    int n = 0;
    for (const auto& [name, recipe] : book.items()) {
        const std::string id = "crowd" + std::to_string(n++);
        objs.push_back(widget(id, "crowd", {0, -300}, {200, 200}, json::array({img(name)})));
    }
    std::string err;
    ASSERT_TRUE(
        engine.loadSceneFromJson("atlas", json{{"objects", objs}}.dump(), "atlas.json", err))
        << err;
    UiSystem& ui = *engine.system<UiSystem>();
    const auto drawAndRead = [&] { return frameOverGrey(engine, W, H); };
    // The pixels of a widget's rectangle.
    const auto region = [&](const std::vector<unsigned char>& px, const char* id) {
        const UiRect r = *ui.screenRect(*engine.scene().findById(id));
        std::vector<unsigned char> out;
        for (int y = static_cast<int>(r.min.y); y < static_cast<int>(r.max.y); ++y)
            for (int x = static_cast<int>(r.min.x); x < static_cast<int>(r.max.x); ++x)
                for (int k = 0; k < 4; ++k)
                    out.push_back(px[(static_cast<std::size_t>(y) * W + x) * 4 + k]);
        return out;
    };

    const auto before = drawAndRead();
    const int spriteRows = ui.spriteAtlasRows(), glyphRows = ui.glyphAtlasRows();
    engine.scene().findById("crowd")->setActive(true);
    const auto after = drawAndRead();
    ASSERT_GT(ui.spriteAtlasRows(), spriteRows) << "the pictures fitted: nothing grew";
    ASSERT_GT(ui.glyphAtlasRows(), glyphRows) << "the glyphs fitted: nothing grew";
    for (const char* id : {"first", "words", "last"})
        EXPECT_TRUE(region(before, id) == region(after, id)) << id << " changed";
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    for (const auto& w : engine.log().warnings()) ADD_FAILURE() << w;
    ui.releaseGraphics();
}

// A nine-sliced panel or button draws its one-colour middle, and the parts of its edges that
// colour reaches, as that colour rather than sampling the picture: the pixels must be the same
// as sampling every part, at any size, place, screen scale, tint and fill.
TEST(UiScreenshot, OneColourPartsOfStretchedPicturesDrawAsSamplingThemWould) {
    const int W = 1283, H = 723;
    GlContext gl(W, H);
    if (!gl.ok()) GTEST_SKIP() << "no GL 3.3 context: " << SDL_GetError();
    const auto owned = uiEngine(W, H);
    Engine& engine = *owned;
    json fill = img("button", {0.3, 0.9, 0.5, 0.8});
    fill["fillMethod"] = "horizontal";
    fill["fillAmount"] = 0.63;
    const json objs = json::array(
        {canvasObject(),
         widget("backdrop", "canvas", {0, 0}, {1900, 1060},
                json::array({img("", {0.2, 0.5, 0.7, 1})})),
         widget("panel", "canvas", {-123.4f, 57.7f}, {1000, 560},
                json::array({img("panel", {0.06, 0.065, 0.08, 0.94})})),
         widget("wide", "canvas", {-600.3f, -300.2f}, {560, 112},
                json::array({img("button", {0.45, 0.09, 0.08, 0.95})})),
         widget("tall", "panel", {210.1f, -10.6f}, {330, 300}, json::array({img("button")})),
         widget("squashed", "canvas", {700, -400}, {61, 47}, json::array({img("button")})),
         widget("filled", "canvas", {500.5f, 300.25f}, {521, 133}, json::array({fill})),
         widget("big", "canvas", {640, 140}, {613, 431},
                json::array({img("panel", {1, 0.8, 0.6, 0.5})}))});
    std::string err;
    ASSERT_TRUE(
        engine.loadSceneFromJson("slices", json{{"objects", objs}}.dump(), "slices.json", err))
        << err;
    UiSystem& ui = *engine.system<UiSystem>();
    const auto drawAndRead = [&](int w, int h, bool sampleAll) {
        ui.setSampleEveryPart(sampleAll);
        engine.input().setScreenSize(vec2(w, h));
        return frameOverGrey(engine, w, h);
    };
    for (const glm::ivec2 screen :
         {glm::ivec2(W, H), glm::ivec2(802, 451), glm::ivec2(1179, 641)}) {
        const auto sampled = drawAndRead(screen.x, screen.y, true);
        const auto plain = drawAndRead(screen.x, screen.y, false);
        // The outermost rows of an outline may read their filtered sample one level apart,
        // as the uvs at a piece's cut are worked out again; a part drawn plain where the
        // picture is not plain is many levels off.
        int worst = 0;
        for (std::size_t i = 0; i < sampled.size(); ++i)
            worst = std::max(worst, std::abs(sampled[i] - plain[i]));
        EXPECT_LE(worst, 1) << screen.x << " x " << screen.y;
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    for (const auto& w : engine.log().warnings()) ADD_FAILURE() << w;
    ui.releaseGraphics();
}

// Hidden, the interface draws nothing, not even its opaque cover (so the view under it is
// drawn), and shown again it draws the same pixels as before.
TEST(UiScreenshot, HiddenDrawsNothingAndShowsAgainUnchanged) {
    const int W = 640, H = 360;
    GlContext gl(W, H);
    if (!gl.ok()) GTEST_SKIP() << "no GL 3.3 context: " << SDL_GetError();
    const auto owned = uiEngine(W, H);
    Engine& engine = *owned;
    const json objs =
        json::array({canvasObject(),
                     widget("cover", "canvas", {0, 0}, {1920, 1080},
                            json::array({img("", {0.1, 0.2, 0.3, 1})})),
                     widget("label", "canvas", {0, 0}, {900, 200},
                            json::array({img("button", {0.4, 0.1, 0.1, 0.9}), text("Hidden")}))});
    std::string err;
    ASSERT_TRUE(engine.loadSceneFromJson("hide", json{{"objects", objs}}.dump(), "hide.json", err))
        << err;
    UiSystem& ui = *engine.system<UiSystem>();
    ASSERT_TRUE(ui.coversScreen());
    const auto shown = frameOverGrey(engine, W, H);
    ui.setHidden(true);
    EXPECT_FALSE(ui.coversScreen()) << "a hidden cover would keep the view from being drawn";
    EXPECT_EQ(ui.screenTint(), nullptr);
    const auto hidden = frameOverGrey(engine, W, H);
    EXPECT_TRUE(std::all_of(hidden.begin(), hidden.end(), [](unsigned char c) {
        return c == 127 || c == 128 || c == 255;
    })) << "something was drawn over the grey";
    ui.setHidden(false);
    EXPECT_TRUE(frameOverGrey(engine, W, H) == shown);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    for (const auto& w : engine.log().warnings()) ADD_FAILURE() << w;
    ui.releaseGraphics();
}

}  // namespace
}  // namespace nw::test
