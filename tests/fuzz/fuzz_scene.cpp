// Scene and prefab files, loaded with every component type of the game registered. An input
// is a scene; after a line "----" it may carry a prefab as well, which the scene instances
// as "fz" (the game's own prefabs are there too). Whatever the text, a load either builds
// the scene or fails with a message naming the file.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/engine.h"
#include "engine/core/json_document.h"
#include "engine/core/scene_loader.h"
#include "game/install.h"

namespace {

namespace fs = std::filesystem;

// A content folder of the fuzzer's own: the game's content, with a prefab slot for inputs,
// and every sound a click of a hundredth of a second (synthesising the real ones would
// take most of each run, and they are not what is fuzzed here).
fs::path makeContent() {
    const fs::path src = fs::path(NW_SOURCE_DIR) / "content";
    const fs::path dir = fs::temp_directory_path() / ("nw_fuzz_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "prefabs");
    fs::create_directories(dir / "sounds");
    for (const auto& e : fs::directory_iterator(src))
        if (e.path().filename() != "prefabs" && e.path().filename() != "sounds")
            fs::create_directory_symlink(e.path(), dir / e.path().filename());
    for (const auto& e : fs::directory_iterator(src / "prefabs"))
        fs::create_symlink(e.path(), dir / "prefabs" / e.path().filename());
    for (const auto& e : fs::directory_iterator(src / "sounds"))
        std::ofstream(dir / "sounds" / e.path().filename())
            << R"({"length": 0.01, "layers": [{"source": "white", "duration": 0.01}]})";
    return dir;
}

struct World {
    fs::path content = makeContent();
    std::unique_ptr<nw::Engine> engine;
    World() {
        nw::EngineConfig c;
        c.contentDir = content;
        c.headless = true;
        engine = std::make_unique<nw::Engine>(c);
        engine->log().quiet = true;
        nw::installFacilities(*engine, true);
        nw::installGame(*engine);
    }
    ~World() {
        engine.reset();
        std::error_code ec;
        fs::remove_all(content, ec);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static World world;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    const fs::path slot = world.content / "prefabs" / "fz.json";
    constexpr std::string_view kSplit = "\n----\n";
    if (const auto at = text.find(kSplit); at != std::string_view::npos) {
        std::ofstream(slot, std::ios::binary) << text.substr(at + kSplit.size());
        text = text.substr(0, at);
    } else {
        std::error_code ec;
        fs::remove(slot, ec);
    }
    nw::Engine& e = *world.engine;
    std::string err;
    nlohmann::json doc;
    if (nw::parseDocument(text, "fuzz.json", doc, err)) {
        auto scene = std::make_unique<nw::Scene>(e, "fuzz");
        if (!nw::buildScene(e, *scene, doc, "fuzz.json", err) && err.empty()) std::abort();
        scene.reset();
    } else if (err.rfind("fuzz.json", 0) != 0) {
        std::abort();
    }
    // Assets stay loaded from one run to the next: only the content's own names load, so
    // the store stays small, and generating textures again would take most of the time.
    return 0;
}
