/*
 * Checks the sound synthesiser on the game's own recipes and on small inline ones, then the routes
 * by which clips reach the game. The recipe tests hand parsed JSON straight to synthesize and
 * examine the samples or the error text. The later tests go through the engine's asset lookup and
 * through loadClipRecipe, with and without a BuildCache, in temporary folders, so the real content
 * is only read. Clips are compared sample for sample, which works because a recipe must give
 * identical samples on each run.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <set>

#include "engine/audio/audio.h"
#include "engine/audio/synth.h"
#include "engine/core/engine.h"

namespace nw {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

const fs::path kContent = fs::path(NW_SOURCE_DIR) / "content";

// Parsing runs with exceptions off, so a missing or malformed file comes back as a discarded value
// instead of a throw. The caller has to test is_discarded() before it indexes the result.
json readJson(const fs::path& p) {
    std::ifstream in(p);
    return json::parse(in, nullptr, false);
}

// The floor of 1e-9 keeps log10 away from zero, so pure silence reads as -180 dB rather than minus
// infinity. A level of 0.5 reads as about -6 dB.
float dbfs(float linear) {
    return 20.0f * std::log10(std::max(linear, 1e-9f));
}

// Every clip the game names must be there, and every recipe must make a usable sound.
TEST(SoundRecipes, EveryRecipeSynthesisesAtItsLengthWithConsistentLevels) {
    const std::set<std::string> needed = {
        "siren1",      "siren2",       "sirenAttack", "heartbeat", "footstep1",  "footstep2",
        "crunch1",     "crunch2",      "doorOpen",    "doorClose", "doorRattle", "padlock",
        "boardCreak",  "grateCrash",   "chainBreak",  "boxHit",    "boxBreak",   "carRepair",
        "engineStart", "generatorHum", "lever",       "wellWheel", "digging",    "ropeCut",
        "take",        "drop",         "death"};
    // Collects the names present on disk, for the comparison with the needed names after the loop.
    // Recipes beyond that list are allowed, and they get the same checks.
    std::set<std::string> found;
    for (const auto& e : fs::directory_iterator(kContent / "sounds")) {
        if (e.path().extension() != ".json") continue;
        const std::string name = e.path().stem().string();
        SCOPED_TRACE(name);
        found.insert(name);
        const json recipe = readJson(e.path());
        ASSERT_FALSE(recipe.is_discarded());
        SynthOutput out;
        std::string err;
        ASSERT_TRUE(synthesize(recipe, out, err)) << err;
        // The length in seconds times the rate is rounded to the nearest sample, so 0.5 s at 44100
        // Hz must give exactly 22050 samples.
        EXPECT_EQ(
            out.samples.size(),
            static_cast<std::size_t>(std::lround(recipe["length"].get<double>() * out.sampleRate)));
        float peak = 0;
        double sum = 0;
        for (float s : out.samples) {
            peak = std::max(peak, std::abs(s));
            // Squares are summed in double because a float total would lose the small terms over
            // tens of thousands of samples.
            sum += static_cast<double>(s) * s;
        }
        const float rms = static_cast<float>(std::sqrt(sum / out.samples.size()));
        // The tolerance allows peaks from about 0.67 to 0.75 of full scale.
        EXPECT_NEAR(dbfs(peak), -3.0f, 0.5f);  // consistent peaks, nothing clips
        // -40 dB is an RMS of 0.01. A clip with one loud click and nothing else can meet the peak
        // check and still fail here.
        EXPECT_GT(dbfs(rms), -40.0f);          // and nothing is near silence
        SynthOutput again;
        ASSERT_TRUE(synthesize(recipe, again, err));
        EXPECT_EQ(again.samples, out.samples);  // seeded: the same clip every time
    }
    for (const std::string& n : needed) EXPECT_TRUE(found.count(n)) << "missing recipe " << n;
}

TEST(SoundRecipes, SirensAreDistinctFromEachOther) {
    std::vector<std::vector<float>> sirens;
    for (const char* n : {"siren1", "siren2", "sirenAttack"}) {
        SynthOutput out;
        std::string err;
        ASSERT_TRUE(
            synthesize(readJson(kContent / "sounds" / (std::string(n) + ".json")), out, err));
        // The push order fixes the indices used below: 0 and 1 are the patrol sirens, 2 is the
        // attack siren.
        sirens.push_back(out.samples);
    }
    // The attack siren is the busiest: more zero crossings per second than the patrol ones.
    auto crossingsPerSecond = [](const std::vector<float>& s) {
        int n = 0;
        // Zero counts as positive, so the run -0.1, 0, 0.2 is one crossing and not two.
        for (std::size_t i = 1; i < s.size(); ++i) n += (s[i - 1] < 0) != (s[i] < 0);
        // Dividing by the clip's duration lets sirens of different lengths be compared. 880
        // crossings in 88200 samples, which is 2 s, give 440 per second.
        return n * 44100.0 / static_cast<double>(s.size());
    };
    EXPECT_GT(crossingsPerSecond(sirens[2]), crossingsPerSecond(sirens[0]));
    EXPECT_GT(crossingsPerSecond(sirens[2]), crossingsPerSecond(sirens[1]));
    EXPECT_NE(sirens[0].size(), sirens[1].size());
}

TEST(SoundRecipes, BrokenRecipesAreRefusedWithTheReason) {
    struct Case {
        const char* recipe;
        const char* mentions;
    };
    // The cases cover missing and empty parts, unknown names, values out of range and curve points
    // whose times run backwards. An unknown key such as "volume" is refused too, so a misspelt
    // setting can't be dropped silently. The zero-gain recipe is well formed and fails only
    // because its result would be silent.
    const Case cases[] = {
        {R"({"layers": [{"source": "sine", "freq": 440}]})", "length"},
        {R"({"length": 1, "layers": []})", "layers"},
        {R"({"length": 1, "layers": [{"source": "kazoo"}]})", "kazoo"},
        {R"({"length": 1, "layers": [{"source": "saw"}]})", "freq"},
        {R"({"length": 1, "layers": [{"source": "sine", "freq": 440, "gain": 0}]})", "no sound"},
        {R"({"length": 1, "layers": [{"source": "sine", "freq": 440, "volume": 1}]})", "volume"},
        {R"({"length": 1, "layers": [{"source": "sine", "freq": [[0.5, 200], [0.1, 300]]}]})",
         "time order"},
        {R"({"length": 1, "layers": [{"source": "white", "filter": {"type": "notch", "cutoff": 9}}]})",
         "notch"},
        {R"({"length": 1, "sampleRate": 8000, "layers": [{"source": "white"}]})", "sampleRate"},
        {R"({"length": 1, "layers": [{"source": "white", "envelope": {"type": "adsr", "sustain": 2}}]})",
         "sustain"},
    };
    for (const Case& c : cases) {
        SynthOutput out;
        std::string err;
        // This parse does throw on bad JSON, so a typo in a case's own text can't pass for a
        // refusal by synthesize.
        EXPECT_FALSE(synthesize(json::parse(c.recipe), out, err)) << c.recipe;
        EXPECT_NE(err.find(c.mentions), std::string::npos) << c.recipe << " -> " << err;
    }
}

TEST(SoundRecipes, LayersStartAtTheirOffsetsAndRepeat) {
    // Two clicks of white noise, 0.1 s long, at 0.2 s and 0.6 s; silence elsewhere.
    const json recipe = json::parse(R"({"length": 1, "layers": [{"source": "white",
        "start": 0.2, "duration": 0.1, "repeat": {"count": 2, "interval": 0.4}}]})");
    SynthOutput out;
    std::string err;
    ASSERT_TRUE(synthesize(recipe, out, err)) << err;
    // Sums the squared samples between two times in seconds. The recipe gives no sampleRate, so
    // the indices rely on the default of 44100 Hz; the window ending at 1.0 s stops exactly at the
    // end of the one-second clip.
    auto energy = [&](float from, float to) {
        double e = 0;
        for (auto i = static_cast<std::size_t>(from * 44100);
             i < static_cast<std::size_t>(to * 44100); ++i)
            e += out.samples[i] * out.samples[i];
        return e;
    };
    // The windows sit 10 ms inside each click, clear of its edges. They hold about 3528 samples,
    // so an energy of 1 needs an RMS of only about 0.017.
    EXPECT_GT(energy(0.21f, 0.29f), 1.0);
    EXPECT_GT(energy(0.61f, 0.69f), 1.0);
    EXPECT_LT(energy(0.35f, 0.55f), 0.05);  // only the DC blocker's tail between them
    EXPECT_LT(energy(0.75f, 1.0f), 0.05);
}

TEST(SoundRecipes, ABrokenRecipeInTheGameStandsInAsSilenceWithAWarning) {
    // The process id in the name keeps test processes that run at the same time out of each
    // other's folder.
    const fs::path dir =
        fs::temp_directory_path() / ("nw_audio_broken_content_" + std::to_string(::getpid()));
    fs::create_directories(dir / "sounds");
    // The unnamed stream is destroyed at the end of the statement, so the file is flushed and
    // closed before the engine looks for it.
    std::ofstream(dir / "sounds" / "bad.json") << R"({"length": 1, "layers": [{"source": "?"}]})";
    EngineConfig cfg;
    cfg.contentDir = dir;
    Engine engine(cfg);
    engine.log().quiet = true;
    installAudio(engine, true);
    std::string err;
    // The cast gives null both for a failed lookup and for an asset of another type, so the
    // assertion below covers the two.
    auto clip = std::dynamic_pointer_cast<AudioClip>(engine.assets().get("clip", "bad", err));
    ASSERT_NE(clip, nullptr);
    EXPECT_GT(clip->length(), 0.0f);
    ASSERT_EQ(engine.log().warnings().size(), 1u);
    EXPECT_NE(engine.log().warnings()[0].find("bad.json"), std::string::npos);
    EXPECT_EQ(engine.assets().get("clip", "missing", err), nullptr);
    EXPECT_NE(err.find("missing"), std::string::npos);
    fs::remove_all(dir);
}

// Clips are synthesised once per recipe text: later loads read the samples back from the
// data folder, a changed recipe or a damaged copy is synthesised again, and the samples
// are the same either way.
TEST(ClipCache, SamplesAreMadeOncePerRecipeAndADamagedCopyIsMadeAgain) {
    const fs::path root =
        fs::temp_directory_path() / ("nw_clip_cache_" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "content" / "sounds");
    fs::copy_file(fs::path(NW_SOURCE_DIR) / "content" / "sounds" / "crunch1.json",
                  root / "content" / "sounds" / "crunch1.json");
    Log log;
    log.quiet = true;
    BuildCache cache;
    cache.open(root / "data", &log);
    std::string err;
    // Loaded without a cache, these samples are the reference for the cached loads that follow.
    const auto made = loadClipRecipe(root / "content", "crunch1", err);
    ASSERT_TRUE(made) << err;
    const auto first = loadClipRecipe(root / "content", "crunch1", err, &cache);
    ASSERT_TRUE(fs::exists(cache.file("clip-crunch1")));
    // The entry's write time shows whether a later load wrote it again. Equal samples alone would
    // not tell, since synthesising again gives the same ones.
    const auto fileTime = fs::last_write_time(cache.file("clip-crunch1"));
    const auto second = loadClipRecipe(root / "content", "crunch1", err, &cache);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(second->samples(), made->samples());
    EXPECT_EQ(second->sampleRate(), made->sampleRate());
    EXPECT_EQ(fs::last_write_time(cache.file("clip-crunch1")), fileTime) << "read, not rewritten";

    // A damaged copy: synthesised again, reported, and replaced.
    {
        std::fstream f(cache.file("clip-crunch1"), std::ios::in | std::ios::out | std::ios::binary);
        // Overwriting the last byte leaves the file's size unchanged, so a check of length alone
        // would not notice it.
        f.seekp(-1, std::ios::end);
        f.put('\x7f');
    }
    const auto repaired = loadClipRecipe(root / "content", "crunch1", err, &cache);
    ASSERT_TRUE(repaired);
    EXPECT_EQ(repaired->samples(), made->samples());
    // The count covers the whole test so far, so it also shows that the first, empty-cache load
    // and the clean read gave no warning.
    EXPECT_EQ(log.warnings().size(), 1u);

    // A changed recipe is not answered with the old samples.
    {
        // The recipe is parsed completely before the same path is opened for writing, because
        // opening it truncates the file.
        std::ifstream in(root / "content" / "sounds" / "crunch1.json");
        nlohmann::json recipe = nlohmann::json::parse(in);
        recipe["length"] = 0.5;
        std::ofstream(root / "content" / "sounds" / "crunch1.json") << recipe.dump();
    }
    const auto changed = loadClipRecipe(root / "content", "crunch1", err, &cache);
    const auto fresh = loadClipRecipe(root / "content", "crunch1", err);
    ASSERT_TRUE(changed && fresh) << err;
    // The cached load must agree with an uncached one of the new text. The next check makes sure
    // the edit really changed the samples, without which this one would prove little.
    EXPECT_EQ(changed->samples(), fresh->samples());
    EXPECT_NE(changed->samples(), made->samples());
    fs::remove_all(root);
}

}  // namespace
}  // namespace nw
