// The level's screens: the loading overlay, pause and continue, settings, the view speed,
// the reset key and leaving for the menu.
#include "flow_fixture.h"
#include "game/flow/pauseScript.h"
#include "game/player/FPScontroller.h"

namespace nw::flowtest {
namespace {

// Runs the level fixture in a headless engine and checks pauseScript through what it changes:
// panels, time scale, the player's fields, the settings store and the log. Input goes in as keys,
// taps or direct calls, and a frame usually follows before results are read, since sitPC, the
// slider's effects and scene loads show only once a frame has run. SetUp loads a level with an
// empty store; tests that need earlier settings or a data folder call load again, which replaces
// the engine and the cached component pointers.
class PauseTest : public ::testing::Test {
  protected:
    // Loads the level fixture; `stored` runs on the store first (a previous run's settings).
    void load(const std::function<void(Settings&)>& stored = {},
              const std::filesystem::path& data = {}) {
        e = makeEngine("en", content.dir, data);
        // Has to come before the scene load, because the slider takes its starting value from the
        // store while the scene loads.
        if (stored) stored(e->settings());
        std::string err;
        ASSERT_TRUE(e->loadSceneFromJson("level", levelScene(), "fixture", err)) << err;
        // These pointers belong to the scene of the current engine, so a repeated load must fetch
        // them again.
        p = obj(*e, "pause").getComponent<pauseScript>();
        fps = obj(*e, "player").getComponent<FPScontroller>();
        slider = obj(*e, "slider").getComponent<Slider>();
        // A failed ASSERT leaves only this function. From SetUp that makes gtest skip the test
        // body, but a test that calls load itself would carry on.
        ASSERT_TRUE(p && fps && slider);
    }
    void SetUp() override { load(); }

    // Reads the enabled flag of the first Image or Text on the object, not whether the object is
    // active. For a button, the RectTransform is passed over and the Image decides; an object with
    // neither counts as not shown.
    bool shown(const std::string& id) const {
        for (const auto& c : obj(*e, id).components())
            if (dynamic_cast<Image*>(c.get()) || dynamic_cast<Text*>(c.get())) return c->enabled();
        return false;
    }
    // Looks at the object's own flag only, so a widget under a closed panel can still count as
    // active.
    bool active(const std::string& id) const { return obj(*e, id).activeSelf(); }
    void pauseByEscape() {
        // The press frame opens the pause and the release frame sets sitPC, so the two frames of
        // pressKey are just enough for the check below.
        pressKey(*e, "escape");
        ASSERT_TRUE(p->sitPC);
    }

    TempContent content;
    std::unique_ptr<Engine> e;
    pauseScript* p = nullptr;
    FPScontroller* fps = nullptr;
    Slider* slider = nullptr;
};

TEST_F(PauseTest, LoadingOverlayStepsItsPercentAndClosesAt7_5s) {
    struct Step {
        double at;
        const char* text;
    };
    // "98%" is written twice, at 2.7 s and 4.7 s; only its first write changes the text.
    const Step steps[] = {{0.4, "95%"}, {2.4, "97%"}, {2.7, "98%"}, {6.2, "99%"}};
    auto* anim = obj(*e, "player").getComponent<Animator>();
    std::string last = textOf(*e, "percent");
    EXPECT_EQ(last, "90%");
    std::vector<std::pair<double, std::string>> seen;
    double closedAt = -1;
    // SetUp runs no frames, so the engine's time counts from the level load and can be compared
    // with the steps directly. Nine seconds leaves 1.5 s after the expected closing.
    while (e->time().time < 9) {
        frame(*e);
        if (textOf(*e, "percent") != last) {
            last = textOf(*e, "percent");
            seen.emplace_back(e->time().time, last);
        }
        // Latches the first frame with the overlay gone; the Animator must be switched off in that
        // same frame, not later.
        if (closedAt < 0 && !active("overlay")) {
            closedAt = e->time().time;
            EXPECT_FALSE(anim->enabled());
        }
        // Not an else: closedAt may have been set just above, and the Animator must be on only in
        // frames before the closing.
        if (closedAt < 0) {
            EXPECT_TRUE(anim->enabled());
        }
    }
    ASSERT_EQ(seen.size(), std::size(steps));
    for (std::size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].second, steps[i].text);
        EXPECT_NEAR(seen[i].first, steps[i].at, kDt + 1e-4) << steps[i].text;
    }
    EXPECT_GE(closedAt, 7.5 - 1e-4);
    EXPECT_LT(closedAt, 7.5 + kDt + 1e-4);
}

TEST_F(PauseTest, EscapeOpensThePauseAndASecondEscapeClosesIt) {
    frames(*e, 30);
    e->input().keyEvent("escape", true);
    frame(*e);
    // Open, time stopped, and the same press did not close it again.
    EXPECT_TRUE(active("pausePanel"));
    EXPECT_EQ(e->time().timeScale, 0.0f);
    EXPECT_FALSE(p->sitPC);  // set one frame later
    EXPECT_FALSE(fps->coursor);
    frame(*e);  // the key still held: nothing new
    EXPECT_TRUE(p->sitPC);
    EXPECT_TRUE(active("pausePanel"));
    // The key has to be released before it can count as a new press; holding it did nothing in the
    // frame before.
    e->input().keyEvent("escape", false);
    frame(*e);

    e->input().keyEvent("escape", true);
    frame(*e);
    EXPECT_FALSE(active("pausePanel"));
    EXPECT_EQ(e->time().timeScale, 1.0f);
    // sitPC trails the panel by one frame in both directions: still false in the frame that opens
    // it, still true in the frame that closes it.
    EXPECT_TRUE(p->sitPC);
    EXPECT_TRUE(fps->coursor);
    frame(*e);
    EXPECT_FALSE(p->sitPC);
}

TEST_F(PauseTest, ButtonsPauseAndContinue) {
    frames(*e, 5);
    ASSERT_TRUE(tap(*e, "ghostPause"));
    EXPECT_TRUE(active("pausePanel"));
    EXPECT_EQ(e->time().timeScale, 0.0f);
    EXPECT_FALSE(shown("ghostPause"));
    EXPECT_FALSE(tap(*e, "ghostPause"));  // hidden: it takes no taps now
    // The time scale is 0 here, so this also shows that taps are handled while game time stands
    // still.
    ASSERT_TRUE(tap(*e, "b_continue"));
    EXPECT_FALSE(active("pausePanel"));
    EXPECT_EQ(e->time().timeScale, 1.0f);
    EXPECT_TRUE(shown("ghostPause"));
}

TEST_F(PauseTest, WhilePausedTimeStandsStill) {
    frames(*e, 60);  // 1 s: the overlay shows "95%"
    ASSERT_EQ(textOf(*e, "percent"), "95%");
    pauseByEscape();
    const vec3 before = obj(*e, "player").transform().position();
    e->input().keyEvent("w", true);
    // At normal speed this would be 10 s, enough for the percent to reach "99%", the overlay to
    // close and the held key to move the player, so any time leaking through the pause would show.
    frames(*e, 600);
    e->input().keyEvent("w", false);
    EXPECT_EQ(textOf(*e, "percent"), "95%");
    EXPECT_TRUE(active("overlay"));
    EXPECT_EQ(obj(*e, "player").transform().position(), before);
}

TEST_F(PauseTest, PauseHidesThePlayingControlsAndContinueBringsThemBack) {
    // Before the pause: the map is open, two item buttons are off, the knob is pushed.
    obj(*e, "take2").setActive(false);
    obj(*e, "drop4").setActive(false);
    obj(*e, "knob").transform().setLocalPosition({50, 20, 0});
    frame(*e);
    p->PauseOn();
    // Two ways of hiding are checked: these widgets keep their object active and lose only their
    // Image or Text, while the ones in the next loop are switched off as whole objects.
    for (const char* id : {"ghostPause", "pricel", "t_pizza", "speed", "speedBack", "t_hand",
                           "t_exit3", "t_contEnd", "t_glava1", "map1", "map2"})
        EXPECT_FALSE(shown(id)) << id;
    for (const char* id : {"joystick", "sitDown", "sitUp", "sitOff", "map"})
        EXPECT_FALSE(active(id)) << id;
    for (int i = 0; i < 6; ++i) {
        EXPECT_FALSE(active("take" + std::to_string(i)));
        EXPECT_FALSE(active("drop" + std::to_string(i)));
    }
    frame(*e);
    p->Settings();
    frame(*e);
    // Called with the settings panel open, so continuing has to close that panel as well.
    p->continues();
    for (const char* id : {"ghostPause", "pricel", "t_pizza", "speed", "speedBack", "t_hand",
                           "t_exit3", "t_contEnd", "t_glava1", "map1"})
        EXPECT_TRUE(shown(id)) << id;
    // Continuing sets a fixed state and does not restore the earlier one: the open map ends up
    // closed, with map1 shown and map2 hidden.
    EXPECT_FALSE(shown("map2"));
    EXPECT_FALSE(active("map"));
    for (const char* id : {"joystick", "sitDown", "sitUp", "sitOff"}) EXPECT_TRUE(active(id)) << id;
    for (int i = 0; i < 6; ++i) {
        // This includes take2 and drop4, which were off before the pause: continuing turns on all
        // twelve.
        EXPECT_TRUE(active("take" + std::to_string(i))) << i;
        EXPECT_TRUE(active("drop" + std::to_string(i))) << i;
    }
    EXPECT_FALSE(active("settingsPanel"));
    EXPECT_FALSE(active("pausePanel"));
    // The knob goes to a fixed rest position, not back to the pushed (50, 20, 0).
    EXPECT_EQ(obj(*e, "knob").transform().localPosition(), vec3(1, 0, 0));
}

TEST_F(PauseTest, PauseHidesTheControlsAndCaptionsCanvasesAndGivesBackOnlyWhatItHid) {
    Canvas* controls = obj(*e, "controls").getComponent<Canvas>();
    Canvas* captions = obj(*e, "captions").getComponent<Canvas>();
    struct Case {
        bool controlsBefore;  // false: hidden by something else (an opening) before the pause
        int pauses;           // 2: a second escape before the first pause has settled
    };
    for (const Case c : {Case{true, 1}, Case{true, 2}, Case{false, 1}}) {
        SCOPED_TRACE(testing::Message() << c.controlsBefore << " " << c.pauses);
        controls->setEnabled(c.controlsBefore);
        // On the second call the canvases are already hidden. If that call recorded them as hidden
        // beforehand, continuing would leave them off, and the {true, 2} case would fail.
        for (int i = 0; i < c.pauses; ++i) p->PauseOn();
        EXPECT_FALSE(controls->enabled());
        EXPECT_FALSE(captions->enabled());
        frame(*e);
        p->continues();
        EXPECT_EQ(controls->enabled(), c.controlsBefore);
        EXPECT_TRUE(captions->enabled());
        // Lets the continue settle, sitPC included, before the next case pauses again.
        frame(*e);
    }
}

TEST_F(PauseTest, SettingsAndBackSwapPanelsWithTimeStillStopped) {
    pauseByEscape();
    p->Settings();
    EXPECT_TRUE(active("settingsPanel"));
    EXPECT_FALSE(active("pausePanel"));
    EXPECT_EQ(e->time().timeScale, 0.0f);
    p->back();
    EXPECT_FALSE(active("settingsPanel"));
    EXPECT_TRUE(active("pausePanel"));
    EXPECT_EQ(e->time().timeScale, 0.0f);
    // Escape from the settings panel goes straight back to the game.
    p->Settings();
    // One press closes both levels: the pause panel does not come back in between, as it does with
    // back().
    pressKey(*e, "escape");
    EXPECT_FALSE(active("settingsPanel"));
    EXPECT_FALSE(active("pausePanel"));
    EXPECT_EQ(e->time().timeScale, 1.0f);
}

TEST_F(PauseTest, FirstStartShowsFiveAndStoresIt) {
    frame(*e);
    // With no "sens" in the store the slider starts at 5, and one frame carries that value to the
    // text, the player and the store.
    EXPECT_EQ(slider->value(), 5.0f);
    EXPECT_EQ(textOf(*e, "number"), "5");
    EXPECT_EQ(fps->sensetyvity, 5.0f);
    EXPECT_EQ(e->settings().getFloat("sens", -1), 5.0f);
}

TEST_F(PauseTest, StoredViewSpeedIsUsedOnTheNextStart) {
    // Replaces the level from SetUp, which started with an empty store. 7.25 is exact in binary,
    // so the comparisons need no tolerance.
    load([](Settings& s) { s.setFloat("sens", 7.25f); });
    frame(*e);
    EXPECT_EQ(slider->value(), 7.25f);
    EXPECT_EQ(textOf(*e, "number"), "7.25");
    EXPECT_EQ(fps->sensetyvity, 7.25f);
}

TEST_F(PauseTest, NumberTextShowsTheShortestForm) {
    const std::pair<float, const char*> cases[] = {{5.0f, "5"},   {4.5f, "4.5"}, {3.25f, "3.25"},
                                                   {1.1f, "1.1"}, {10.0f, "10"}, {0.3f, "0.3"}};
    // 1.1f is really about 1.10000002, so the text must be the shortest one that names the float,
    // not its full digits. The formatter does not apply the minimum of 1: 0.3 stays "0.3" here,
    // though a slider at 0.3 would show "1".
    for (const auto& [v, want] : cases) EXPECT_EQ(pauseScript::formatNumber(v), want);
    slider->setValue(3.25f);
    frame(*e);
    EXPECT_EQ(textOf(*e, "number"), "3.25");
}

TEST_F(PauseTest, SliderBelowOneIsUsedAsOneButStoredRaw) {
    slider->setValue(0.5f);
    frame(*e);
    EXPECT_EQ(p->sensNumber, 1.0f);
    EXPECT_EQ(fps->sensetyvity, 1.0f);
    EXPECT_EQ(textOf(*e, "number"), "1");
    // The raw 0.5 is kept because the store sets the slider on the next start; storing the 1 in
    // use would move the handle.
    EXPECT_EQ(e->settings().getFloat("sens", -1), 0.5f);
    slider->setValue(1.5f);
    frame(*e);
    EXPECT_EQ(textOf(*e, "number"), "1.5");
}

TEST_F(PauseTest, ResetKeyDeletesEverySettingAndPutsTheSliderBackToFive) {
    load([](Settings& s) {
        // A key unrelated to the view speed, to show that the reset clears the whole store.
        s.setInt("LVLComplite", 3);
        s.setFloat("sens", 8.0f);
    });
    frame(*e);
    ASSERT_EQ(slider->value(), 8.0f);
    e->input().keyEvent("p", true);
    frame(*e);
    EXPECT_TRUE(e->settings().hasKey("LVLComplite"));  // the key goes up, not down
    e->input().keyEvent("p", false);
    frame(*e);
    EXPECT_FALSE(e->settings().hasKey("LVLComplite"));
    // The slider must go back too: the view speed is stored again every frame, so a slider left at
    // 8 would bring the old value back.
    EXPECT_EQ(slider->value(), 5.0f);
    EXPECT_EQ(e->log().lines().back(), "сборс");
    frame(*e);
    EXPECT_EQ(e->settings().getFloat("sens", -1), 5.0f);
    // The frame after the reset writes "sens" again, so exactly that one entry is left.
    EXPECT_EQ(e->settings().values().size(), 1u);
}

TEST_F(PauseTest, ExitRestoresTimeScaleAndLoadsTheMenu) {
    pauseByEscape();
    p->Settings();
    p->Exitin();
    // Time runs again at once, before the menu loads in the next frame; the check after the load
    // shows that the menu does not start frozen.
    EXPECT_EQ(e->time().timeScale, 1.0f);
    EXPECT_EQ(e->log().lines().back(), "Выход");
    frame(*e);
    EXPECT_EQ(e->scene().name(), "test 1");
    EXPECT_EQ(e->time().timeScale, 1.0f);
}

TEST_F(PauseTest, MarkerFollowsThePlayerHighUp) {
    obj(*e, "player").transform().setPosition({-12, 3, 40});
    frame(*e);
    // The marker copies the player's x and z, while its height is fixed at 180 whatever the
    // player's y, here 3.
    EXPECT_EQ(obj(*e, "point").transform().position(), vec3(-12, 180, 40));
}

// The view speed is written to the store every frame but the file only a few times a
// second; a value changed in the very last frame before quitting must still be on disk.
TEST_F(PauseTest, ViewSpeedChangedJustBeforeQuitIsNotLost) {
    // Inside the fixture's temporary folder, so it is removed together with it.
    const auto data = content.dir / "data";
    std::filesystem::create_directories(data);
    load({}, data);
    // Half a second of frames, long enough for the next changed value to go to the file without
    // waiting.
    frames(*e, 30);
    slider->setValue(6.0f);
    frame(*e);  // written to the file at once: nothing was written for a while
    slider->setValue(6.5f);
    frame(*e);  // only in memory: the last write was a frame ago
    // Proves that 6.5 has not reached the file yet; otherwise the test would pass without any
    // write on quitting.
    ASSERT_TRUE(e->settings().dirty());
    // Destroying the engine is what must write the pending value. The cached p, fps and slider
    // dangle from here until load sets them again.
    e.reset();  // quit

    // A separate store reads the folder, so the value can only have come from disk.
    Settings reopened;
    reopened.open(data, nullptr);
    EXPECT_EQ(reopened.getFloat("sens", -1), 6.5f);
    load({}, data);
    EXPECT_EQ(slider->value(), 6.5f);
}

TEST_F(PauseTest, ScreenshotKeyWithoutARendererOnlyWarns) {
    pressKey(*e, "j");
    ASSERT_FALSE(e->log().warnings().empty());
    EXPECT_NE(e->log().warnings().back().find("screenshot"), std::string::npos);
}

}  // namespace
}  // namespace nw::flowtest

namespace nw::flowtest {
namespace {

// The level's screens as levels use them: the prefab with only the player bound.
TEST(LevelScreensPrefab, LoadsLabelsAndPausesByItsButtons) {
    // Uses the game's own content folder, as the prefab comes from there, and no data folder.
    auto e = makeEngine("ru", NW_SOURCE_DIR "/content");
    const std::string scene = R"({"objects": [
        {"id": "player", "components": [{"type": "FPScontroller"}]},
        {"id": "screens", "prefab": "level_screens",
         "overrides": {"controller": {"pauseScript": {"player": "#player"}}}}]})";
    std::string err;
    ASSERT_TRUE(e->loadSceneFromJson("level", scene, "fixture", err)) << err;
    // Read before any frame has run: these captions must be in place as soon as the scene has
    // loaded. Objects inside the prefab are addressed through its instance id, "screens/".
    EXPECT_EQ(textOf(*e, "screens/pauseTitle"), "Пауза");
    EXPECT_EQ(textOf(*e, "screens/loadingCaption"), "Загрузка");
    frame(*e);
    // The death screen's exit caption reads as the end screen's.
    EXPECT_EQ(textOf(*e, "screens/deathExitText"), "Выход");

    // 480 frames are 8 s, past the 7.5 s at which the overlay closes.
    frames(*e, 480);  // past the loading overlay
    ASSERT_FALSE(obj(*e, "screens/loading").activeSelf());
    ASSERT_TRUE(tap(*e, "screens/pauseButton"));
    EXPECT_TRUE(obj(*e, "screens/pausePanel").activeSelf());
    EXPECT_EQ(e->time().timeScale, 0.0f);
    ASSERT_TRUE(tap(*e, "screens/pauseSettings"));
    EXPECT_TRUE(obj(*e, "screens/settingsPanel").activeSelf());
    ASSERT_TRUE(tap(*e, "screens/settingsBack"));
    ASSERT_TRUE(tap(*e, "screens/pauseContinue"));
    EXPECT_FALSE(obj(*e, "screens/pausePanel").activeSelf());
    EXPECT_EQ(e->time().timeScale, 1.0f);
    // Nothing was stored and the slider was not touched, so the default speed shows.
    EXPECT_EQ(textOf(*e, "screens/speedNumber"), "5");
}

}  // namespace
}  // namespace nw::flowtest
