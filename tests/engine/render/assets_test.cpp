/*
 * Checks how recipes written as JSON become textures, materials, meshes and render settings, all
 * as plain data without a GL context. Generator tests call generateTexture directly and look at
 * pixels; asset tests write recipe files into the rig's directory and ask the engine's assets for
 * them by name, so a file has to be written before its first lookup. Bad input is treated in two
 * ways: a faulty recipe fails with a message naming the fault, while a faulty render setting falls
 * back to its default with a warning.
 */
#include <gtest/gtest.h>

#include "engine/render/texture_gen.h"
#include "tests/engine/render/render_test_support.h"

namespace nw {
namespace {

using nlohmann::json;

TEST(TextureGenerators, EveryOneIsDeterministicTilesAndVariesWithTheSeed) {
    for (std::string_view name : textureGenerators()) {
        SCOPED_TRACE(std::string(name));
        const json recipe = {{"generator", name}, {"size", 32}, {"seed", 5}};
        TextureImage a, b, c;
        std::string err;
        ASSERT_TRUE(generateTexture(recipe, a, err)) << err;
        ASSERT_TRUE(generateTexture(recipe, b, err)) << err;
        EXPECT_EQ(a.width, 32);
        EXPECT_EQ(a.height, 32);
        ASSERT_EQ(a.rgba.size(), 32u * 32u * 4u);
        EXPECT_EQ(a.rgba, b.rgba);
        // Only the seed differs from the first recipe, so any change in the picture comes from it.
        json other = recipe;
        other["seed"] = 6;
        ASSERT_TRUE(generateTexture(other, c, err)) << err;
        // Generators that are not random by nature give the same picture whatever the seed.
        if (name != "solid" && name != "checker") {
            EXPECT_NE(a.rgba, c.rgba);
        }
        // Every fourth byte, from index 3, is an alpha. A recipe without "alpha" has to give an
        // opaque picture.
        for (std::size_t i = 3; i < a.rgba.size(); i += 4) ASSERT_EQ(a.rgba[i], 255);
    }
}

TEST(TextureGenerators, ColoursAndScaleComeFromTheRecipe) {
    TextureImage img;
    std::string err;
    // Scale 2 across 8 pixels makes cells 4 pixels wide, so x = 0 and x = 4 fall in neighbouring
    // cells, and (4, 4), one cell over and one up, has the first colour again.
    ASSERT_TRUE(generateTexture(
        {{"generator", "checker"}, {"size", 8}, {"scale", 2}, {"colors", {{1, 0, 0}, {0, 0, 1}}}},
        img, err))
        << err;
    const Texture t(img.width, img.height, img.rgba);
    EXPECT_EQ(t.pixel(0, 0), Color(1, 0, 0, 1));
    EXPECT_EQ(t.pixel(4, 0), Color(0, 0, 1, 1));
    EXPECT_EQ(t.pixel(4, 4), Color(1, 0, 0, 1));
    // With a width of 8, x = -4 is the same column as x = 4.
    EXPECT_EQ(t.pixel(-4, 0), t.pixel(4, 0));  // wraps
}

TEST(TextureGenerators, AlphaFollowsBrightnessWhenTheRecipeAsksForIt) {
    TextureImage img;
    std::string err;
    // The "alpha" pair gives the value for black first, then for white. Stored in a byte these are
    // 51 and 204, and the tolerance below is a little more than one step of 1/255.
    ASSERT_TRUE(generateTexture({{"generator", "checker"},
                                 {"size", 8},
                                 {"scale", 2},
                                 {"colors", {{0, 0, 0}, {1, 1, 1}}},
                                 {"alpha", {0.2, 0.8}}},
                                img, err))
        << err;
    const Texture t(img.width, img.height, img.rgba);
    EXPECT_NEAR(t.pixel(0, 0).a, 0.2f, 0.005f);  // black
    EXPECT_NEAR(t.pixel(4, 0).a, 0.8f, 0.005f);  // white
}

TEST(TextureGenerators, BadRecipesAreNamed) {
    struct Case {
        json recipe;
        const char* says;
    };
    // 48 is no power of two; 2048 is one but is still refused, with the same message, for its
    // size. A misspelt key such as "colour" is an error rather than ignored, so a typo cannot
    // silently leave the default colours in place.
    const Case cases[] = {
        {json::array(), "must be an object"},
        {{{"size", 8}}, "\"generator\""},
        {{{"generator", "marble"}}, "unknown generator \"marble\""},
        {{{"generator", "noise"}, {"size", 48}}, "power of two"},
        {{{"generator", "noise"}, {"size", 2048}}, "power of two"},
        {{{"generator", "noise"}, {"colors", {{1, 0}}}}, "\"colors\" item 0"},
        {{{"generator", "noise"}, {"scale", 0}}, "\"scale\""},
        {{{"generator", "noise"}, {"colour", {1, 0, 0}}}, "unknown entry \"colour\""},
        {{{"generator", "static"}, {"alpha", 0.5}}, "\"alpha\""},
    };
    for (const Case& c : cases) {
        TextureImage img;
        std::string err;
        EXPECT_FALSE(generateTexture(c.recipe, img, err)) << c.recipe.dump();
        // Only a part of the message is compared, so its wording may change as long as it still
        // names the faulty entry.
        EXPECT_NE(err.find(c.says), std::string::npos) << c.recipe.dump() << " gave: " << err;
    }
}

TEST(RenderAssets, MaterialsLoadFromRecipesAndAreMadeAfreshForEachScene) {
    test::RenderRig rig(false);
    rig.dir.write(
        "materials/planks.json",
        R"({"kind": "lit", "color": [0.5, 0.4, 0.3], "texture": "planks", "tiling": [4, 2],
                      "offset": [0.25, 0], "mapping": "world"})");
    // The name is the file's name without its directory and extension.
    auto m = rig.engine->assets().get<Material>("planks");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->kind, MaterialKind::Lit);
    EXPECT_EQ(m->mapping, UvMapping::World);
    EXPECT_EQ(m->color(), Color(0.5f, 0.4f, 0.3f, 1));
    ASSERT_TRUE(m->mainTexture());
    EXPECT_EQ(m->mainTexture()->width(), 64);
    EXPECT_EQ(m->mainTextureScale(), vec2(4, 2));
    EXPECT_EQ(m->mainTextureOffset(), vec2(0.25f, 0));
    // Shared within a scene; a new scene starts from the recipe again.
    m->setColor({0, 1, 0, 1});
    // Comparing addresses shows that the second lookup returns the same object, so the green set
    // above is seen by everyone who uses this material in the scene.
    EXPECT_EQ(rig.engine->assets().get<Material>("planks").get(), m.get());
    ASSERT_TRUE(rig.load(R"({"objects": []})"));
    EXPECT_EQ(rig.engine->assets().get<Material>("planks")->color(), Color(0.5f, 0.4f, 0.3f, 1));
    // Textures live for the run.
    EXPECT_EQ(rig.engine->assets().get<Material>("planks")->mainTexture(), m->mainTexture());
}

TEST(RenderAssets, BadMaterialsAndTexturesFailTheLoadWithTheirName) {
    test::RenderRig rig(false);
    rig.dir.write("materials/typo.json", R"({"kind": "shiny"})");
    rig.dir.write("materials/extra.json", R"({"kind": "lit", "glow": 1})");
    // The material itself is well formed; the failure comes from the texture it names and has to
    // reach the caller with the texture's name.
    rig.dir.write("materials/notex.json", R"({"texture": "nosuchtexture"})");
    rig.dir.write("materials/broken.json", R"({"kind": )");
    struct Case {
        const char* kind;
        const char* name;
        const char* says;
    };
    const Case cases[] = {
        {"material", "missing", "no material \"missing\""},
        {"material", "typo", "\"kind\" must be"},
        {"material", "extra", "unknown entry \"glow\""},
        {"material", "notex", "no texture \"nosuchtexture\""},
        {"material", "broken", "not valid JSON"},
        {"mesh", "teapot", "no mesh \"teapot\""},
    };
    for (const Case& c : cases) {
        std::string err;
        // This form of get takes the kind as a string and reports through err, which is how each
        // message can be checked.
        EXPECT_FALSE(rig.engine->assets().get(c.kind, c.name, err)) << c.name;
        EXPECT_NE(err.find(c.says), std::string::npos) << c.name << " gave: " << err;
    }
    // In a scene the loader names the object, the component and the field.
    std::string err;
    // The mesh is a valid one, so the missing material is the only reason for the load to fail.
    EXPECT_FALSE(rig.engine->loadSceneFromJson("bad",
                                               R"({"objects": [{"id": "crate", "components": [
            {"type": "MeshRenderer", "mesh": "asset:mesh/box", "material": "asset:material/missing"}]}]})",
                                               "bad.json", err));
    EXPECT_NE(err.find("crate"), std::string::npos) << err;
    EXPECT_NE(err.find("material"), std::string::npos) << err;
}

TEST(RenderAssets, GeneratorNamesAndMeshRecipesNeedNoFileOrMergeTheirParts) {
    test::RenderRig rig(false);
    // No file was written for this name; the generator's own name is enough.
    EXPECT_TRUE(rig.engine->assets().get<Texture>("gravel"));
    rig.dir.write("meshes/table.json", R"({"parts": [
        {"mesh": "box", "position": [0, 0.75, 0], "scale": [2, 0.1, 1]},
        {"mesh": "cylinder", "position": [0.9, 0.35, 0.4], "scale": [0.1, 0.7, 0.1]}]})");
    const auto table = rig.engine->assets().get<Mesh>("table");
    ASSERT_TRUE(table);
    const auto box = makePrimitiveMesh("box"), cyl = makePrimitiveMesh("cylinder");
    // Merging keeps every triangle of both parts, even where the leg meets the top.
    EXPECT_EQ(table->triangleCount(), box->triangleCount() + cyl->triangleCount());
    // The primitives are one unit wide, so a part reaches half its scale from its position. The
    // top spans x from -1 to 1 and y from 0.7 to 0.8; the leg reaches x = 0.95 and spans y from 0
    // to 0.7. The bounds must take the top's maximum and the leg's minimum.
    EXPECT_NEAR(table->boundsMax().x, 1.0f, 1e-5f);
    EXPECT_NEAR(table->boundsMax().y, 0.8f, 1e-5f);
    EXPECT_NEAR(table->boundsMin().y, 0.0f, 1e-5f);
}

TEST(RenderSettings, DefaultsAndEveryBadEntryIsNamed) {
    std::vector<std::string> warnings;
    // Null stands for a scene without render settings: it gives the defaults and no warning.
    const RenderSettings d = RenderSettings::fromJson(nullptr, warnings);
    EXPECT_TRUE(warnings.empty());
    EXPECT_LT(d.fogStart, d.fogEnd);
    EXPECT_LT(d.moonDirection.y, 0);          // the moon shines down
    EXPECT_GT(d.moonColor.b, d.moonColor.r);  // bluish

    // Two of the six entries are good. The other four are a string for a number, a colour with two
    // components, a direction of zero length and an unknown key; each adds one warning and leaves
    // the rest of the settings in force.
    const RenderSettings s = RenderSettings::fromJson({{"ambient", {0.1, 0.2, 0.3}},
                                                       {"fogStart", 5},
                                                       {"fogEnd", "far"},
                                                       {"moonColor", {1, 2}},
                                                       {"moonDirection", {0, 0, 0}},
                                                       {"sky", 1}},
                                                      warnings);
    // A colour given with three components gets an alpha of 1.
    EXPECT_EQ(s.ambient, Color(0.1f, 0.2f, 0.3f, 1));
    EXPECT_EQ(s.fogStart, 5);
    EXPECT_EQ(s.fogEnd, d.fogEnd);
    EXPECT_EQ(s.moonColor, d.moonColor);
    EXPECT_EQ(s.moonDirection, d.moonDirection);
    // The first call left the list empty, so these four all come from the second.
    ASSERT_EQ(warnings.size(), 4u);
    // Joined into one text, the warnings can be searched without fixing their order.
    std::string all;
    for (const auto& w : warnings) all += w + "\n";
    for (const char* key : {"\"sky\"", "\"fogEnd\"", "\"moonColor\"", "\"moonDirection\""})
        EXPECT_NE(all.find(key), std::string::npos) << all;
}

}  // namespace
}  // namespace nw
