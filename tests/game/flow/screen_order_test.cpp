// The order of the screens: every canvas of the game names its layer, and none sets a sort
// order of its own, so the one table in ScreenLayer.h decides what covers what.
#include <filesystem>
#include <fstream>

#include "flow_fixture.h"
#include "game/flow/ScreenLayer.h"

namespace nw::flowtest {
namespace {

namespace fs = std::filesystem;

TEST(ScreenLayers, EveryCanvasOfTheContentNamesItsLayer) {
    int canvases = 0;
    const fs::path content = fs::path(NW_SOURCE_DIR) / "content";
    for (const char* folder : {"scenes", "scenes/dev", "prefabs"})
        for (const auto& f : fs::directory_iterator(content / folder)) {
            if (f.path().extension() != ".json") continue;
            std::ifstream in(f.path());
            const json doc = json::parse(in, nullptr, false);
            ASSERT_FALSE(doc.is_discarded()) << f.path();
            for (const json& o : doc.value("objects", json::array())) {
                bool canvas = false, layer = false;
                for (const json& c : o.value("components", json::array())) {
                    if (c.value("type", "") == "Canvas") {
                        canvas = true;
                        EXPECT_FALSE(c.contains("sortOrder"))
                            << f.path().filename() << " " << o["id"] << ": a sort order of its own";
                    }
                    layer = layer || c.value("type", "") == "ScreenLayer";
                }
                if (!canvas) continue;
                ++canvases;
                EXPECT_TRUE(layer) << f.path().filename() << " " << o["id"] << " names no layer";
            }
        }
    EXPECT_GE(canvases, 5);  // the menu's, the controls, the screens, the loading, the pause
}

TEST(ScreenLayers, ACanvasTakesItsLayersOrderAndAnUnknownLayerFailsTheLoad) {
    TempContent content;
    auto e = makeEngine("en", content.dir);
    const json scene = {
        {"objects", json::array({
                        object("c", "",
                               json::array({{{"type", "Canvas"}, {"sortOrder", 99}},
                                            {{"type", "ScreenLayer"}, {"layer", "loading"}}})),
                    })}};
    std::string err;
    ASSERT_TRUE(e->loadSceneFromJson("s", scene.dump(), "fixture", err)) << err;
    EXPECT_EQ(obj(*e, "c").getComponent<Canvas>()->sortOrder, static_cast<int>(Layer::Loading));
    // A name outside the table fails the load, naming the field.
    const json bad = {
        {"objects",
         json::array({object(
             "c", "",
             json::array({{{"type", "Canvas"}}, {{"type", "ScreenLayer"}, {"layer", "top"}}}))})}};
    EXPECT_FALSE(e->loadSceneFromJson("s", bad.dump(), "fixture", err));
    EXPECT_NE(err.find("layer"), std::string::npos) << err;
}

}  // namespace
}  // namespace nw::flowtest
