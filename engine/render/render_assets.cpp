// The renderer's asset kinds and its installer.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/build_cache.h"
#include "engine/core/engine.h"
#include "engine/core/registry.h"
#include "engine/render/render.h"
#include "engine/render/texture_gen.h"

namespace nw {

namespace {

namespace fs = std::filesystem;

// Parses with exceptions turned off, so malformed text comes back as a discarded value and becomes
// an ordinary error. The returns use the comma operator: err is assigned first, then false is
// returned.
bool readJson(const fs::path& path, nlohmann::json& out, std::string& err) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return err = "cannot read " + path.string(), false;
    std::stringstream ss;
    ss << in.rdbuf();
    out = nlohmann::json::parse(ss.str(), nullptr, false);
    if (out.is_discarded()) return err = path.string() + ": not valid JSON", false;
    return true;
}

// The scene loader's colour reader wants a context; colours refer to nothing.
struct NoContext : FieldContext {
    GameObject* object(std::string_view) override { return nullptr; }
    std::shared_ptr<Asset> asset(std::string_view, std::string_view, std::string& err) override {
        err = "no references here";
        return nullptr;
    }
    const ComponentType* componentType(std::string_view) override { return nullptr; }
};

// A recipe file wins over a generator of the same name, so "planks" can be restyled by adding
// planks.json. Returns null with err set when the name is unknown, the recipe cannot be read or
// generation fails.
std::shared_ptr<Asset> loadTexture(Engine& engine, const std::string& name, std::string& err) {
    const fs::path file = engine.config().contentDir / "textures" / (name + ".json");
    nlohmann::json recipe;
    std::error_code ec;
    // The error_code overload reports a missing or unreachable path as false instead of throwing.
    if (fs::is_regular_file(file, ec)) {
        if (!readJson(file, recipe, err)) return nullptr;
    } else {
        // A generator's own name needs no recipe: "asset:texture/planks" is plain planks.
        const auto& gens = textureGenerators();
        if (std::find(gens.begin(), gens.end(), name) == gens.end()) {
            err = "no texture \"" + name + "\" (no recipe " + file.string() +
                  ", and not a generator)";
            return nullptr;
        }
        // From here on a bare name is a recipe with one entry, so caching and generation need no
        // second path.
        recipe = {{"generator", name}};
    }
    // The same recipe gives the same pixels: made once, then taken from the cache.
    const std::string cacheName = "texture-" + name;
    // The key covers the recipe's content and the generator version, so a change to either misses
    // the old cache entry. It hashes the parsed recipe, whose object keys are kept sorted, so
    // spacing and key order in the file do not matter.
    const std::uint64_t key =
        Hasher().add("texture").addValue(kTextureGenVersion).add(recipe.dump()).value();
    CachedImage cached;
    if (loadImage(engine.buildCache(), cacheName, key, 0, cached))
        return std::make_shared<Texture>(cached.width, cached.height, std::move(cached.rgba));
    TextureImage img;
    if (!generateTexture(recipe, img, err)) {
        err = "texture \"" + name + "\": " + err;
        return nullptr;
    }
    // Must come before the next line, which moves the pixels out of img; the other way round, the
    // cache would receive an image without them.
    storeImage(engine.buildCache(), cacheName, key, {img.width, img.height, {}, img.rgba});
    return std::make_shared<Texture>(img.width, img.height, std::move(img.rgba));
}

// Strict by design of its checks: one bad or unknown entry fails the whole material, with null
// returned and err naming the entry. Entries left out keep the defaults of Material, so an empty
// object gives a lit, white, untextured material with a tiling of 1.
std::shared_ptr<Asset> loadMaterial(Engine& engine, const std::string& name, std::string& err) {
    const fs::path file = engine.config().contentDir / "materials" / (name + ".json");
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) {
        err = "no material \"" + name + "\" (" + file.string() + " does not exist)";
        return nullptr;
    }
    nlohmann::json j;
    if (!readJson(file, j, err)) return nullptr;
    const std::string where = "material \"" + name + "\": ";
    if (!j.is_object()) return err = where + "must be an object", nullptr;
    auto m = std::make_shared<Material>();
    NoContext ctx;
    for (const auto& [key, value] : j.items()) {
        std::string e;
        if (key == "kind") {
            // A value that is not a string matches none of the words below and ends in the same
            // error as a misspelt one.
            const std::string k = value.is_string() ? value.get<std::string>() : "";
            if (k == "lit")
                m->kind = MaterialKind::Lit;
            else if (k == "unlit")
                m->kind = MaterialKind::Unlit;
            else if (k == "transparent")
                m->kind = MaterialKind::Transparent;
            else
                return err = where + "\"kind\" must be \"lit\", \"unlit\" or \"transparent\"",
                       nullptr;
        } else if (key == "color") {
            Color c;
            if (!FieldCodec<Color>::read(value, c, ctx, e))
                return err = where + "\"color\": " + e, nullptr;
            m->setColor(c);
        } else if (key == "texture") {
            if (!value.is_string()) return err = where + "\"texture\" must name a texture", nullptr;
            // Asks the asset store instead of calling loadTexture(), so the name goes through the
            // registered "texture" kind. The cast passes a null result on, and the store's message
            // in e is then reported under this material's name.
            auto tex = std::dynamic_pointer_cast<Texture>(
                engine.assets().get("texture", value.get<std::string>(), e));
            if (!tex) return err = where + e, nullptr;
            m->setMainTexture(std::move(tex));
        } else if (key == "tiling" || key == "offset") {
            // Both entries are pairs and share one reader: "tiling": [2, 2] ends up as the texture
            // scale, "offset" as the shift.
            vec2 v;
            if (!FieldCodec<vec2>::read(value, v, ctx, e))
                return err = where + "\"" + key + "\": " + e, nullptr;
            if (key == "tiling")
                m->setMainTextureScale(v);
            else
                m->setMainTextureOffset(v);
        } else if (key == "mapping") {
            const std::string k = value.is_string() ? value.get<std::string>() : "";
            if (k == "mesh")
                m->mapping = UvMapping::Mesh;
            else if (k == "world")
                m->mapping = UvMapping::World;
            else
                return err = where + "\"mapping\" must be \"mesh\" or \"world\"", nullptr;
        } else {
            // Turns a typo such as "colour" into a load error, where ignoring it would leave the
            // material silently white.
            return err = where + "unknown entry \"" + key + "\"", nullptr;
        }
    }
    return m;
}

// A composite model: {"parts": [{"mesh": "box", "position": [..], "rotation": [..],
// "scale": [..]}, ...]}, the parts' primitives merged into one mesh.
std::shared_ptr<Asset> loadMesh(Engine& engine, const std::string& name, std::string& err) {
    // Primitives come first, the reverse of textures: a recipe file that bears a primitive's name
    // is never read.
    if (auto prim = makePrimitiveMesh(name)) return prim;
    const fs::path file = engine.config().contentDir / "meshes" / (name + ".json");
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) {
        err =
            "no mesh \"" + name + "\" (not a primitive, and " + file.string() + " does not exist)";
        return nullptr;
    }
    nlohmann::json j;
    if (!readJson(file, j, err)) return nullptr;
    const std::string where = "mesh \"" + name + "\": ";
    if (!j.is_object() || !j.contains("parts") || !j["parts"].is_array())
        return err = where + "must be {\"parts\": [...]}", nullptr;
    auto out = std::make_shared<Mesh>();
    NoContext ctx;
    for (std::size_t i = 0; i < j["parts"].size(); ++i) {
        const auto& p = j["parts"][i];
        const std::string at = where + "part " + std::to_string(i) + ": ";
        if (!p.is_object() || !p.contains("mesh") || !p["mesh"].is_string())
            return err = at + "must name a primitive \"mesh\"", nullptr;
        // Parts may name primitives only, not other recipes, so recipes cannot nest or refer to
        // each other in a circle.
        auto prim = makePrimitiveMesh(p["mesh"].get<std::string>());
        if (!prim)
            return err = at + "unknown primitive \"" + p["mesh"].get<std::string>() + "\"", nullptr;
        // A part without these entries sits at the origin, unrotated and at its own size.
        vec3 pos(0), rot(0), scale(1);
        std::string e;
        if (p.contains("position") && !FieldCodec<vec3>::read(p["position"], pos, ctx, e))
            return err = at + e, nullptr;
        if (p.contains("rotation") && !FieldCodec<vec3>::read(p["rotation"], rot, ctx, e))
            return err = at + e, nullptr;
        if (p.contains("scale") && !FieldCodec<vec3>::read(p["scale"], scale, ctx, e))
            return err = at + e, nullptr;
        const quat q = eulerToQuat(rot);
        // Taken before this part's vertices are added, since its indices count from zero. If
        // earlier parts gave 24 vertices, index 3 here becomes 27 in the merged mesh.
        const auto base = static_cast<std::uint32_t>(out->positions.size());
        for (std::size_t v = 0; v < prim->positions.size(); ++v) {
            // Scales, then rotates, then moves. With scale (2, 1, 1), no rotation and position (1,
            // 0, 0), the vertex (0.5, 0, 0) lands at (2, 0, 0).
            out->positions.push_back(pos + q * (prim->positions[v] * scale));
            // Normals divide by the scale so that they stay at right angles to a stretched
            // surface. With scale (2, 1, 1) a normal along (1, 1, 0) becomes (0.5, 1, 0), leaning
            // away from the stretched axis, and is then brought back to unit length.
            out->normals.push_back(glm::normalize(q * (prim->normals[v] / scale)));
            out->uvs.push_back(prim->uvs[v]);
        }
        // A mirroring scale turns the triangles inside out; wind them back.
        const bool mirrored = scale.x * scale.y * scale.z < 0;
        // The bound takes whole triangles only; one or two indices left over at the end are
        // dropped.
        for (std::size_t t = 0; t + 2 < prim->indices.size(); t += 3) {
            const std::uint32_t a = prim->indices[t], b = prim->indices[t + 1],
                                c = prim->indices[t + 2];
            // With base 24, the triangle 0, 1, 2 is stored as 24, 25, 26, or as 24, 26, 25 when
            // mirrored. Two negative scale axes cancel out, as they amount to a half turn, and
            // keep the order.
            out->indices.insert(out->indices.end(),
                                {base + a, base + (mirrored ? c : b), base + (mirrored ? b : c)});
        }
    }
    // An empty "parts" list is no error and gives a mesh without vertices.
    return out;
}

}  // namespace

// The loaders registered here hold plain pointers to the engine and the render system, so both
// must outlive any load through them.
void installRender(Engine& engine) {
    ComponentRegistry& r = engine.registry();
    r.add<Camera>("Camera");
    r.add<MeshRenderer>("MeshRenderer");
    r.add<Light>("Light");
    r.add<ScreenOverlay>("ScreenOverlay");
    Engine* e = &engine;
    engine.assets().registerKind("texture", [e](const std::string& name, std::string& err) {
        return loadTexture(*e, name, err);
    });
    engine.assets().registerKind(
        "material",
        [e](const std::string& name, std::string& err) { return loadMaterial(*e, name, err); },
        /*perScene=*/true);
    // Has to precede the "mesh" kind, whose loader captures the system in order to hand it each
    // mesh.
    auto& rs = engine.addSystem(std::make_unique<RenderSystem>(engine));
    RenderSystem* sys = &rs;
    engine.assets().registerKind("mesh", [e, sys](const std::string& name, std::string& err) {
        // On failure m is null and err is already filled; both go back to the asset store as they
        // are.
        auto m = loadMesh(*e, name, err);
        // The renderer keys its GL copies by mesh; holding each one keeps the keys unique.
        if (m) sys->keepMesh(std::static_pointer_cast<Mesh>(m));
        return m;
    });
}

}  // namespace nw
