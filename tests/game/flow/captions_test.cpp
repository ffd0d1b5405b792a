// Captions: which sounds get a line, what it says, how long it stays, and where it sits.
#include "game/flow/Captions.h"
#include "flow_fixture.h"
#include "tests/support/chapter_engine.h"

namespace nw::flowtest {
namespace {

// A listener at the origin looking along +Z, a siren, the player's footsteps, a sound with
// no caption, and three caption lines; the game's own clips.
class CaptionsTest : public ::testing::Test {
  protected:
    void start(const std::string& language = "en", bool on = true) {
        e = makeEngine(language, NW_SOURCE_DIR "/content");
        if (on) e->settings().setInt("captions", 1);
        const json scene = {
            {"objects",
             json::array({
                 object("ear", "", json::array({{{"type", "AudioListener"}}})),
                 object("siren", "",
                        json::array({{{"type", "AudioSource"}, {"clip", "asset:clip/siren1"}}})),
                 object("steps", "",
                        json::array({{{"type", "AudioSource"},
                                      {"clip", "asset:clip/footstep1"},
                                      {"spatial", false}}})),
                 object("other", "",
                        json::array({{{"type", "AudioSource"}, {"clip", "asset:clip/take"}}})),
                 object("canvas", "", json::array({{{"type", "Canvas"}}})),
                 object("captions", "canvas",
                        json::array({{{"type", "Captions"},
                                      {"siren", {"asset:clip/siren1"}},
                                      {"footsteps", {"asset:clip/footstep1"}},
                                      {"lines", {"#l0:Text", "#l1:Text", "#l2:Text"}}}})),
                 textObject("l0", "captions", ""),
                 textObject("l1", "captions", ""),
                 textObject("l2", "captions", ""),
             })}};
        std::string err;
        ASSERT_TRUE(e->loadSceneFromJson("level", scene.dump(), "fixture", err)) << err;
        frame(*e);
    }
    AudioSource& src(const char* id) { return *obj(*e, id).getComponent<AudioSource>(); }
    float alpha(const char* id) { return obj(*e, id).getComponent<Text>()->color().a; }
    void run(float seconds) { frames(*e, static_cast<int>(std::lround(seconds / kDt))); }

    std::unique_ptr<Engine> e;
};

TEST_F(CaptionsTest, TheSirensCaptionSaysTheSideItComesFromAndFollowsIt) {
    start();
    struct Case {
        vec3 at;
        const char* says;
    };
    const Case cases[] = {
        {{-30, 0, 5}, "[Siren, to the left]"},
        {{30, 0, -5}, "[Siren, to the right]"},
        {{4, 0, -30}, "[Siren, behind you]"},
        {{-4, 0, 30}, "[Siren, ahead]"},
    };
    for (const Case& c : cases) {
        obj(*e, "siren").transform().setPosition(c.at);
        src("siren").play();
        frame(*e);
        EXPECT_EQ(textOf(*e, "l0"), c.says);
        EXPECT_FLOAT_EQ(alpha("l0"), 1.0f);
        EXPECT_EQ(textOf(*e, "l1"), "") << "one line for the siren, whatever its side";
    }
    // The player turns half round while it sounds: what was ahead is now behind.
    obj(*e, "ear").transform().setRotation(eulerToQuat({0, 180, 0}));
    frames(*e, 2);  // the listener turns in one frame, the caption follows in the next
    EXPECT_EQ(textOf(*e, "l0"), "[Siren, behind you]");
}

TEST_F(CaptionsTest, ALineStaysWhileItsSoundPlaysAtLeastTheHoldThenFades) {
    start();
    src("steps").play();  // a 0.32 s step: the hold of 1.5 s decides
    frame(*e);
    EXPECT_EQ(textOf(*e, "l0"), "[Your footsteps]");
    run(1.0f);
    src("steps").play();  // the next step keeps the same line up
    run(1.4f);
    EXPECT_EQ(textOf(*e, "l1"), "");
    EXPECT_FLOAT_EQ(alpha("l0"), 1.0f);
    src("siren").play();  // a 6 s siren: the newest line goes at the bottom
    frame(*e);
    EXPECT_EQ(textOf(*e, "l0"), "[Siren, ahead]");
    EXPECT_EQ(textOf(*e, "l1"), "[Your footsteps]");
    run(0.6f);
    EXPECT_GT(alpha("l1"), 0.0f);
    EXPECT_LT(alpha("l1"), 1.0f);  // fading
    run(0.5f);
    EXPECT_FLOAT_EQ(alpha("l1"), 0.0f);
    EXPECT_FLOAT_EQ(alpha("l0"), 1.0f);  // the siren still sounds
    run(6.0f);
    EXPECT_FLOAT_EQ(alpha("l0"), 0.0f);
}

TEST_F(CaptionsTest, OnlyListedSoundsAndOnlyWhenSwitchedOn) {
    start("en", false);
    src("siren").play();
    src("other").play();
    frame(*e);
    EXPECT_FLOAT_EQ(alpha("l0"), 0.0f);
    e->settings().setInt("captions", 1);
    src("other").play();
    frame(*e);
    EXPECT_FLOAT_EQ(alpha("l0"), 0.0f) << "a sound with no caption";
}

TEST_F(CaptionsTest, CaptionsSpeakTheLevelsLanguage) {
    const std::pair<const char*, const char*> cases[] = {{"ru", "[Ваши шаги]"},
                                                         {"uk", "[Ваши шаги]"},
                                                         {"ko", "[내 발소리]"},
                                                         {"es", "[Your footsteps]"}};
    for (const auto& [language, says] : cases) {
        start(language);
        src("steps").play();
        frame(*e);
        EXPECT_EQ(textOf(*e, "l0"), says) << language;
    }
}

// In both chapters, on a wide and a narrow screen, no caption line overlaps a control.
TEST(CaptionPlace, CaptionLinesKeepClearOfEveryOnScreenControl) {
    for (const char* chapter : {"test 2", "test 3"}) {
        auto e = testsupport::loadChapter(chapter, true);
        // Chapter one's player and its controls come when the opening ends.
        e->scene().findById("player")->setActive(true);
        e->scene().findById("player/ui")->getComponent<Canvas>()->setEnabled(true);
        for (const vec2 screen : {vec2(1920, 1080), vec2(1440, 1080), vec2(2400, 1080)}) {
            e->input().setScreenSize(screen);
            auto* ui = e->system<UiSystem>();
            std::vector<UiRect> captions, controls;
            // Every control of the player's canvas, shown or not: hidden ones show later.
            for (const auto& o : e->scene().objects()) {
                const std::string& id = o->id();
                const auto r = ui->screenRect(*o);
                if (!r) continue;
                if (id.rfind("screens/caption", 0) == 0 && o->getComponent<Text>())
                    captions.push_back(*r);
                bool onControls = false;
                for (const Transform* t = o->transform().parent(); t; t = t->parent())
                    onControls = onControls || t->gameObject().id() == "player/ui";
                const bool drawn = o->getComponent<Image>() || o->getComponent<Text>();
                // The look area and the full-screen tint of a catch are no controls to avoid.
                const bool wholeScreen =
                    r->size().x > screen.x * 0.5f && r->size().y > screen.y * 0.9f;
                if (onControls && drawn && !wholeScreen) controls.push_back(*r);
            }
            ASSERT_EQ(captions.size(), 3u) << chapter;
            ASSERT_GT(controls.size(), 10u) << chapter;
            for (const UiRect& c : captions)
                for (const UiRect& k : controls) {
                    const bool overlap = c.min.x < k.max.x && k.min.x < c.max.x &&
                                         c.min.y < k.max.y && k.min.y < c.max.y;
                    EXPECT_FALSE(overlap)
                        << chapter << " at " << screen.x << " wide: caption [" << c.min.x << ","
                        << c.min.y << " " << c.max.x << "," << c.max.y << "] over a control ["
                        << k.min.x << "," << k.min.y << " " << k.max.x << "," << k.max.y << "]";
                }
        }
    }
}

}  // namespace
}  // namespace nw::flowtest
