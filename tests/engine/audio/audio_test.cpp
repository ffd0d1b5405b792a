/*
 * Checks when sounds count as playing, how loud they are and when their start is reported, by
 * advancing a headless engine in fixed frames and asking the sources. Sources and clips are made
 * in code, so the end of each sound follows from its length, delay and pitch in game time. Calls
 * such as play and stop show in isPlaying at once, while clip time, gain and listener position
 * move on with the frames. The rest covers sources described in scene text, the export to WAV
 * files and a run on a real device where there is one.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <fstream>

#include "engine/audio/audio.h"
#include "engine/core/engine.h"

namespace nw {
namespace {

// One frame is about 0.017 s, so the tolerance of 0.02 s used for clip times allows a sound to be
// one frame early or late, but not two.
constexpr float kDt = 1.0f / 60.0f;

// An engine with the audio layer and a running scene; sources are built in code, on clips
// of known lengths.
class AudioTest : public ::testing::Test {
  protected:
    // Silent unless a derived fixture asks for a device, so these tests need no sound hardware.
    // The audio layer is installed before the scene is loaded, and the sources are then created in
    // that scene.
    explicit AudioTest(bool silent = true) : engine_(config()) {
        engine_.log().quiet = true;
        installAudio(engine_, silent);
        std::string err;
        EXPECT_TRUE(engine_.loadSceneFromJson("t", R"({"objects": []})", "t.json", err)) << err;
    }
    static EngineConfig config() {
        EngineConfig c;
        c.contentDir = std::filesystem::path(NW_SOURCE_DIR) / "content";
        c.headless = true;
        return c;
    }
    // A clip of that many seconds (a quiet tone; the content does not matter here).
    AudioClip* clip(float seconds) {
        // One channel at 44100 samples a second: 0.5 s becomes 22050 samples. Rounding keeps float
        // error from cutting one off.
        std::vector<float> s(static_cast<std::size_t>(std::lround(seconds * 44100)), 0.1f);
        clips_.push_back(std::make_shared<AudioClip>(std::move(s), 44100));
        // Callers get a plain pointer; clips_ keeps the clip alive for the whole test, also when
        // the vector grows, as it holds shared pointers and not the clips themselves.
        return clips_.back().get();
    }
    // Makes a new object for each call, so that several sources in one test do not share state.
    // The default position is the origin.
    AudioSource& source(float clipSeconds, vec3 at = {0, 0, 0}) {
        GameObject& o = engine_.scene().createObject("src");
        o.transform().setPosition(at);
        auto& s = o.addComponent<AudioSource>();
        s.setClip(clip(clipSeconds));
        return s;
    }
    void run(float seconds) {
        // Rounds to whole frames: 0.75 s is 45 frames, 0.1 s is 6.
        for (int i = 0, n = static_cast<int>(std::lround(seconds / kDt)); i < n; ++i)
            engine_.frame(kDt);
    }
    AudioSystem& system() { return *engine_.system<AudioSystem>(); }

    Engine engine_;
    std::vector<std::shared_ptr<AudioClip>> clips_;
};

TEST_F(AudioTest, DelayedPlayCountsAsPlayingFromTheCallAndStartsAfterItsDelay) {
    AudioSource& s = source(1.0f);
    s.playDelayed(0.5f);
    EXPECT_TRUE(s.isPlaying());  // footsteps rely on this: no new pair during the delay
    // Still inside the delay: the source counts as playing while its clip time stays at 0.
    run(0.4f);
    EXPECT_TRUE(s.isPlaying());
    EXPECT_FLOAT_EQ(s.time(), 0.0f);
    // 0.7 s after the call, less the delay of 0.5, leaves 0.2 s of clip played.
    run(0.3f);
    EXPECT_NEAR(s.time(), 0.2f, 0.02f);
    run(0.75f);  // 1.45 s: the clip ends at 1.5
    EXPECT_TRUE(s.isPlaying());
    run(0.1f);
    EXPECT_FALSE(s.isPlaying());
}

TEST_F(AudioTest, DelayedPlayDoesNotStartWhileTheGameIsPaused) {
    AudioSource& s = source(1.0f);
    s.playDelayed(0.3f);
    engine_.time().timeScale = 0;
    // The delay is counted in game time, so five seconds of paused frames use up none of the 0.3
    // s. After the pause 0.5 s pass: 0.3 of delay, then 0.2 of clip.
    run(5.0f);
    EXPECT_TRUE(s.isPlaying());
    EXPECT_FLOAT_EQ(s.time(), 0.0f);
    engine_.time().timeScale = 1;
    run(0.5f);
    EXPECT_NEAR(s.time(), 0.2f, 0.02f);
}

TEST_F(AudioTest, PauseFreezesAPlayingClip) {
    AudioSource& s = source(1.0f);
    s.play();
    run(0.5f);
    const float at = s.time();
    engine_.time().timeScale = 0;
    run(3.0f);
    EXPECT_TRUE(s.isPlaying());
    EXPECT_FLOAT_EQ(s.time(), at);
    engine_.time().timeScale = 1;
    // 0.5 s before the pause and 0.6 after make 1.1, past the 1 s clip. Had the pause reset the
    // clip, it would still be playing at 0.6.
    run(0.6f);
    EXPECT_FALSE(s.isPlaying());
}

TEST_F(AudioTest, PlayRestartsAPlayingClip) {
    AudioSource& s = source(1.0f);
    s.play();
    run(0.7f);
    s.play();
    // The clip time is back at 0 directly after the call, before a frame has run.
    EXPECT_FLOAT_EQ(s.time(), 0.0f);
    run(0.7f);  // 1.4 s after the first play: still playing, restarted
    EXPECT_TRUE(s.isPlaying());
    EXPECT_NEAR(s.time(), 0.7f, 0.02f);
}

TEST_F(AudioTest, OneShotPlaysOverTheClipWithoutStoppingOrRestartingIt) {
    AudioSource& s = source(1.0f);
    s.playOneShot(clip(0.5f));
    EXPECT_FALSE(s.isPlaying());  // a one-shot alone does not count as playing
    EXPECT_EQ(s.playingOneShots(), 1);

    s.play();
    run(0.3f);
    // Started at 0.3 s and 2 s long, so it would last until 2.3 s, well past the source's own
    // clip, which ends at 1.0.
    s.playOneShot(clip(2.0f), 0.5f);
    EXPECT_NEAR(s.time(), 0.3f, 0.02f);
    run(0.3f);
    EXPECT_EQ(s.playingOneShots(), 1);  // the first, 0.5 s long, has ended
    EXPECT_NEAR(s.time(), 0.6f, 0.02f);
    run(0.5f);
    EXPECT_FALSE(s.isPlaying());  // the own clip ended on time; the long one-shot goes on
    EXPECT_EQ(s.playingOneShots(), 1);
    // Stops the one-shots along with the source's own clip, although that clip has already ended
    // here.
    s.stop();
    EXPECT_EQ(s.playingOneShots(), 0);
}

TEST_F(AudioTest, IsPlayingEndsWithTheClipAtItsPitch) {
    struct Case {
        float pitch, endsAfter;
    };
    // The clip lasts its length divided by the pitch: 0.8 / 2 = 0.4 s and 0.8 / 0.5 = 1.6 s. The
    // checks lie 0.05 s, or three frames, on either side of that end.
    for (const Case c : {Case{1.0f, 0.8f}, Case{2.0f, 0.4f}, Case{0.5f, 1.6f}}) {
        SCOPED_TRACE(c.pitch);
        AudioSource& s = source(0.8f);
        s.setPitch(c.pitch);
        s.play();
        run(c.endsAfter - 0.05f);
        EXPECT_TRUE(s.isPlaying());
        run(0.1f);
        EXPECT_FALSE(s.isPlaying());
        // A clip that has run out reports time 0, not its length.
        EXPECT_FLOAT_EQ(s.time(), 0.0f);
    }
}

TEST_F(AudioTest, ALoopPlaysUntilStoppedAndEndsItsCycleWhenLoopIsSwitchedOff) {
    AudioSource& s = source(0.5f);
    s.setLoop(true);
    s.play();
    // Four rounds of 0.5 s and 0.1 s into the fifth, so the time reported is that within the
    // current round.
    run(2.1f);
    EXPECT_TRUE(s.isPlaying());
    EXPECT_NEAR(s.time(), 0.1f, 0.02f);
    // The round under way is played out: 0.1 + 0.35 = 0.45 s is still inside it, 0.55 s is past
    // its end.
    s.setLoop(false);
    run(0.35f);
    EXPECT_TRUE(s.isPlaying());
    run(0.1f);
    EXPECT_FALSE(s.isPlaying());
}

TEST_F(AudioTest, VolumeAndMuteSetWhatIsHeardWithoutStoppingTheSource) {
    AudioSource& s = source(2.0f);
    // Takes distance out of the sum, so that the gain heard equals the volume, and no camera is
    // needed.
    s.setSpatial(false);
    s.setVolume(0.5f);
    s.play();
    run(0.1f);
    EXPECT_FLOAT_EQ(s.audibleGain(), 0.5f);
    s.setMute(true);
    // The gain is read after a frame has run; isPlaying still holds because muting changes
    // loudness and not progress.
    run(0.1f);
    EXPECT_TRUE(s.isPlaying());
    EXPECT_FLOAT_EQ(s.audibleGain(), 0.0f);
    s.setMute(false);
    // Values outside 0 to 1 are brought to the nearer limit when set: 3 becomes 1 and -1 becomes
    // 0.
    s.setVolume(3.0f);
    EXPECT_FLOAT_EQ(s.volume(), 1.0f);
    s.setVolume(-1.0f);
    EXPECT_FLOAT_EQ(s.volume(), 0.0f);
}

TEST_F(AudioTest, SpatialSourcesFadeWithDistanceFromTheCamera) {
    GameObject& cam = engine_.scene().createObject("cam");
    // The tag is what makes this plain object the listener, as long as the scene has no
    // AudioListener.
    cam.setTag("MainCamera");
    cam.transform().setPosition({0, 0, 0});
    struct Case {
        float distance, gain;
    };
    // The gain is the inner distance divided by the real one, which is first held between 1 and
    // 10: 0.5 counts as 1 and gives 1, 4 gives 1/4, and 50 counts as 10 and gives 1/10. The
    // sources are not started, so the gain is worked out for idle ones too.
    for (const Case c : {Case{0.5f, 1.0f}, Case{4.0f, 0.25f}, Case{50.0f, 0.1f}}) {
        AudioSource& s = source(2.0f, {0, 0, c.distance});
        s.setDistances(1.0f, 10.0f);  // full inside 1 m, no further fading beyond 10 m
        run(kDt);
        EXPECT_NEAR(s.audibleGain(), c.gain, 1e-4f) << c.distance;
    }
    // The listener follows the camera; an AudioListener takes precedence.
    cam.transform().setPosition({0, 0, 4});
    run(kDt);
    EXPECT_EQ(system().listenerPosition(), vec3(0, 0, 4));
    GameObject& ears = engine_.scene().createObject("ears");
    ears.transform().setPosition({7, 0, 0});
    ears.addComponent<AudioListener>();
    // The listener is looked up during the frame, so the new component counts only after this. The
    // camera is still at z = 4, which shows that the AudioListener wins.
    run(kDt);
    EXPECT_EQ(system().listenerPosition(), vec3(7, 0, 0));
}

TEST_F(AudioTest, DeactivatingTheObjectStopsItsSounds) {
    AudioSource& s = source(2.0f);
    s.play();
    s.playOneShot(clip(1.0f));
    run(0.1f);
    // Takes effect within the call: both the clip and the one-shot are gone before another frame
    // runs.
    s.gameObject().setActive(false);
    EXPECT_FALSE(s.isPlaying());
    EXPECT_EQ(s.playingOneShots(), 0);
    s.play();  // an inactive source plays nothing
    EXPECT_FALSE(s.isPlaying());
    s.gameObject().setActive(true);
    // Counts sources known to the system, not sounds being played. Exactly one means that
    // switching the object off and on neither lost the source nor entered it twice.
    EXPECT_EQ(system().liveSources(), 1u);
}

TEST_F(AudioTest, SceneFilesFillTheFieldsAndPlayOnAwakeStarts) {
    std::string err;
    ASSERT_TRUE(engine_.loadSceneFromJson("s", R"({"objects": [{"id": "m", "name": "Monster",
        "components": [{"type": "AudioSource", "clip": "asset:clip/heartbeat", "volume": 0.4,
                        "loop": true, "playOnAwake": true, "spatial": false}]}]})",
                                          "s.json", err))
        << err;
    auto* s = engine_.scene().findByName("Monster")->getComponent<AudioSource>();
    ASSERT_NE(s, nullptr);
    ASSERT_NE(s->clip(), nullptr);
    EXPECT_NEAR(s->clip()->length(), 1.0f, 1e-4f);
    EXPECT_FLOAT_EQ(s->volume(), 0.4f);
    // No frame has run since the load, so playOnAwake takes effect while the scene is being
    // loaded.
    EXPECT_TRUE(s->isPlaying());
    // Three times the length of the 1 s clip, so the source can still be playing only if "loop"
    // was read.
    run(3.0f);
    EXPECT_TRUE(s->isPlaying());

    // A missing sound fails the load, naming it; a playing source without a clip warns.
    EXPECT_FALSE(engine_.loadSceneFromJson("s", R"({"objects": [{"id": "x", "components":
        [{"type": "AudioSource", "clip": "asset:clip/noSuchSound"}]}]})",
                                           "s.json", err));
    EXPECT_NE(err.find("noSuchSound"), std::string::npos) << err;
}

// Records the starts it is told of, with the game time of each.
struct StartLog : SoundStartObserver {
    explicit StartLog(Engine& e) : engine(e) {}
    void soundStarted(const AudioSource& s, const AudioClip& c) override {
        // Keeps the addresses of source and clip for comparison, and the game time, which starts
        // with the scene's frames and stands still in a pause.
        starts.push_back({&s, &c, engine.time().time});
    }
    struct Start {
        const AudioSource* source;
        const AudioClip* clip;
        double at;
    };
    Engine& engine;
    std::vector<Start> starts;
};

TEST_F(AudioTest, ObserversHearEachSoundOnceAsItsFirstSampleIsDue) {
    StartLog log(engine_);
    // Registered before anything plays, so that the one-shot, reported within its own call, is not
    // missed.
    system().addStartObserver(&log);
    AudioSource& delayed = source(1.0f);
    AudioSource& looped = source(0.2f);
    AudioSource& stopped = source(1.0f);
    AudioSource& shots = source(1.0f);
    looped.setLoop(true);
    delayed.playDelayed(0.5f);
    looped.play();
    stopped.playDelayed(0.3f);
    AudioClip* bang = clip(0.4f);
    shots.playOneShot(bang);  // told at once
    run(0.1f);
    stopped.stop();  // stopped in its delay: never starts
    run(1.0f);       // the loop goes round five times

    // The order is that of the first samples, not of the calls. looped.play() came before the
    // one-shot but is reported in the first frame, and the source with the longest delay comes
    // last although it was called first. Going round in a loop adds no entry.
    ASSERT_EQ(log.starts.size(), 3u);
    EXPECT_EQ(log.starts[0].source, &shots);
    EXPECT_EQ(log.starts[0].clip, bang);
    EXPECT_EQ(log.starts[1].source, &looped);
    EXPECT_EQ(log.starts[2].source, &delayed);
    // A start falls on a frame, so it may be up to one frame away from the exact 0.5 s.
    EXPECT_NEAR(log.starts[2].at, 0.5, kDt + 1e-6);

    delayed.play();  // a play again is a new start
    // A play is reported during a frame, so this one has to run before the observer is removed.
    // The play after the removal leaves the count at four.
    run(kDt);
    system().removeStartObserver(&log);
    looped.play();
    run(kDt);
    ASSERT_EQ(log.starts.size(), 4u);
    EXPECT_EQ(log.starts[3].source, &delayed);
}

TEST_F(AudioTest, PlayingWithoutAClipIsHarmless) {
    AudioSource& s = source(1.0f);
    s.setClip(nullptr);
    s.play();
    s.playOneShot(nullptr);
    EXPECT_FALSE(s.isPlaying());
    EXPECT_EQ(s.playingOneShots(), 0);
    // Playing nothing is not an error, but it does leave a warning in the log.
    EXPECT_FALSE(engine_.log().warnings().empty());
}

TEST_F(AudioTest, ExportWritesEveryRecipeAsPcmWav) {
    const auto dir = std::filesystem::temp_directory_path() /
                     ("nw_audio_export_test_" + std::to_string(::getpid()));
    // Clears leftovers from an earlier process with the same number, which would otherwise add to
    // the file count below.
    std::filesystem::remove_all(dir);
    std::string err;
    ASSERT_TRUE(exportSounds(engine_, dir, err)) << err;
    const auto clipPtr = engine_.assets().get<AudioClip>("padlock");
    ASSERT_NE(clipPtr, nullptr);
    std::ifstream in(dir / "padlock.wav", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A WAV header of 44 bytes, then two bytes for each sample, so 16 bits in one channel. The
    // format chunk follows the file type at byte 8, and the data chunk begins at byte 36.
    ASSERT_EQ(bytes.size(), 44 + clipPtr->sampleCount() * 2);
    EXPECT_EQ(bytes.substr(0, 4), "RIFF");
    EXPECT_EQ(bytes.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(bytes.substr(36, 4), "data");
    std::size_t count = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        count += e.path().extension() == ".wav";
    // Compares the number of files written with the recipes on disk, so a recipe that is added
    // later is covered without a change here.
    std::size_t recipes = 0;
    for (const auto& e : std::filesystem::directory_iterator(config().contentDir / "sounds"))
        recipes += e.path().extension() == ".json";
    EXPECT_EQ(count, recipes);
    std::filesystem::remove_all(dir);
}

// With a real device the game-visible behaviour is the same; skipped where there is none.
class AudioDeviceTest : public AudioTest {
  protected:
    AudioDeviceTest() : AudioTest(false) {}
};

TEST_F(AudioDeviceTest, ARealDeviceKeepsTheSameTiming) {
    // Asking for a device is not enough: where none can be had the system reports itself silent,
    // and the test would then only repeat the silent ones.
    if (system().silent()) GTEST_SKIP() << "no audio device here";
    AudioSource& s = source(0.5f);
    s.setVolume(0.0f);  // timing only; nothing needs to be heard
    s.playDelayed(0.2f);
    s.playOneShot(clip(0.3f), 0.0f);
    EXPECT_TRUE(s.isPlaying());
    engine_.time().timeScale = 0;
    // The pause lasts longer than the 0.2 s delay, so a delay left to the device's own clock would
    // run out here. In game time the clip ends at 0.2 + 0.5 = 0.7 s, between the checks at 0.6 and
    // 0.8.
    run(0.5f);
    engine_.time().timeScale = 1;
    run(0.6f);
    EXPECT_TRUE(s.isPlaying());
    run(0.2f);
    EXPECT_FALSE(s.isPlaying());
}

}  // namespace
}  // namespace nw
