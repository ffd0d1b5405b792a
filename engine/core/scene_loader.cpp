/*
 * Turns a scene's JSON into live objects and components, expanding prefab instances on the way.
 * The input is first flattened into a list of Specs, one per object, that point into the JSON;
 * later passes walk that list to make objects, link parents, make components and fill in fields.
 * The order matters because references are looked up by id: an object or component must exist
 * before a field can name it, whatever the order in the file. Lookups depend on a current scope
 * that the passes set before reading values. The first problem stops the load with a message
 * naming the file, object, component and field as far as they are known.
 */
#include "engine/core/scene_loader.h"

#include <fstream>
#include <map>
#include <sstream>
#include <unordered_map>

#include "engine/core/engine.h"
#include "engine/core/json_document.h"

namespace nw {

namespace {

using json = nlohmann::json;

// One object to be made. The JSON pointers lead into the scene document or the prefab cache, so
// both must stay in place until the load is done. A prefab root draws on two entries, its own in
// the prefab and the instance that placed it; other objects have just the first.
struct Spec {
    std::string id;
    std::string scope;      // prefix for references made inside a prefab ("" at scene level)
    const json* entry;      // the object entry (in the scene or in a prefab)
    const json* instance;   // the prefab instance entry for a prefab root, else null
    const json* overrides;  // the instance's "overrides" for this object, or null
    std::string file;       // where the entry is written
    GameObject* obj = nullptr;
    std::string alias{};  // a prefab root's id inside its prefab ("player/body"), else empty
};

// Where a prefab instance's own keys (overrides, added components) were written: the scope
// around the instance, one level up from the prefab's own scope.
std::string outerScope(const std::string& scope) {
    const auto slash = scope.rfind('/');
    return slash == std::string::npos ? std::string() : scope.substr(0, slash);
}

// Serves one load: the tables fill up as run goes through its passes and are not reset. It is also
// the FieldContext handed to the field readers, so object, asset and componentType are called back
// while values are being read.
class Loader final : public FieldContext {
  public:
    Loader(Engine& e, Scene& s, std::string file) : engine_(e), scene_(s), file_(std::move(file)) {}

    bool run(const json& doc, std::string& err);

    // Tries the id inside the current scope first, then as a full id. With scope "player", "hand"
    // finds "player/hand" if there is one, otherwise a scene object called "hand". Scopes between
    // the two are not tried. The result, null included, is remembered for componentType.
    GameObject* object(std::string_view id) override {
        if (!scope_.empty()) {
            auto it = ids_.find(scope_ + "/" + std::string(id));
            if (it != ids_.end()) return lastObject_ = it->second;
        }
        auto it = ids_.find(std::string(id));
        return lastObject_ = it == ids_.end() ? nullptr : it->second;
    }
    std::shared_ptr<Asset> asset(std::string_view kind, std::string_view name,
                                 std::string& err) override {
        return engine_.assets().get(kind, name, err);
    }
    // A component reference is read as "#id:Type": the object first, then the type. On an
    // object whose instance swapped that type, the old name names the new component.
    const ComponentType* componentType(std::string_view name) override {
        // Relies on object having just been called for the same reference. If that object had
        // "openDoor" swapped for "openDoor2", a reference to its "openDoor" resolves to the new
        // type; on other objects the name goes straight to the registry.
        if (auto o = swaps_.find(lastObject_); o != swaps_.end())
            if (auto it = o->second.find(std::string(name)); it != o->second.end())
                return it->second;
        return engine_.registry().find(name);
    }

  private:
    bool expand(const json& entry, const std::string& scope, const std::string& file,
                const json* instance, const json* overrides, int depth, std::string& err);
    const json* prefab(const std::string& name, std::string& err);
    // Builds messages such as: level.json: object "door", component "Hinge", field "axis": no such
    // field. Empty parts are left out, and without a Spec only the file and the problem remain.
    // Returning false lets callers report and give up in one statement.
    bool fail(std::string& err, const Spec* s, const std::string& comp, const std::string& field,
              const std::string& what) {
        err = (s ? s->file : file_) + ":";
        if (s) err += " object \"" + s->id + "\"";
        if (!comp.empty()) err += ", component \"" + comp + "\"";
        if (!field.empty()) err += ", field \"" + field + "\"";
        err += (s ? ": " : " ") + what;
        return false;
    }

    // Overrides are written on the instance: their problems are reported in its file.
    bool failOverride(std::string& err, const Spec& s, const std::string& comp,
                      const std::string& field, const std::string& what) {
        // A copy, so the Spec keeps the prefab as its file for problems in the prefab's own
        // entries.
        Spec at = s;
        if (auto it = overrideFiles_.find(s.overrides); it != overrideFiles_.end())
            at.file = it->second;
        return fail(err, &at, comp, field, what);
    }
    bool readSwaps(Spec& s, std::string& err);

    Engine& engine_;
    Scene& scene_;
    std::string file_;
    std::string scope_;
    std::vector<Spec> specs_;
    std::unordered_map<std::string, GameObject*> ids_;
    // A std::map does not move its values when it grows, and Specs hold pointers into these
    // documents.
    std::map<std::string, json> prefabs_;
    std::unordered_map<const json*, std::string> overrideFiles_;  // where each was written
    // Set by each object lookup and read by the componentType call that follows it.
    GameObject* lastObject_ = nullptr;  // the object the last reference named
    // Per object, the component types its instance swapped: authored type -> type made.
    std::unordered_map<const GameObject*, std::map<std::string, const ComponentType*>> swaps_;
};

// Keys of an inner object's override that are not component types.
constexpr const char* kActiveKey = "active";
// Like the active key, this is read from an override before the component fields, so a component
// type with either name could not be overridden.
constexpr const char* kReplaceKey = "replace";

const std::vector<std::string> kObjectKeys = {"id",         "name",     "tag",       "active",
                                              "parent",     "position", "rotation",  "scale",
                                              "components", "prefab",   "overrides", "comment"};

bool knownKey(const std::string& k) {
    for (const auto& x : kObjectKeys)
        if (x == k) return true;
    return false;
}

// The root is the first entry without a parent. Callers must pass a document that prefab() has
// accepted, since "objects" is indexed here without a check.
const json* prefabRoot(const json& p) {
    for (const auto& o : p["objects"])
        if (!o.contains("parent")) return &o;
    return nullptr;
}

}  // namespace

// Each prefab is read and parsed once per load, however many instances it has. A failure returns
// null with err set and is not cached.
const json* Loader::prefab(const std::string& name, std::string& err) {
    if (auto it = prefabs_.find(name); it != prefabs_.end()) return &it->second;
    const auto path = engine_.config().contentDir / "prefabs" / (name + ".json");
    std::ifstream in(path);
    if (!in) {
        err = "prefab \"" + name + "\" not found (" + path.string() + ")";
        return nullptr;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    json j;
    if (!parseDocument(ss.str(), path.string(), j, err)) return nullptr;
    if (!j.is_object() || !j.contains("objects") || !j["objects"].is_array()) {
        err = path.string() + ": not a prefab (expected {\"objects\": [...]})";
        return nullptr;
    }
    // The address stays good for the life of the Loader, so Specs may point into the stored
    // document.
    return &(prefabs_[name] = std::move(j));
}

// Adds the Specs for one entry: a single one for a plain object, or one for each object of the
// prefab, nested prefabs included, for an instance. Nothing is created in the scene yet. Instance
// and overrides are passed on from the enclosing prefab instance and are null at scene level.
bool Loader::expand(const json& entry, const std::string& scope, const std::string& file,
                    const json* instance, const json* overrides, int depth, std::string& err) {
    // Stands in for the real Spec in error messages; its id is "?" until the entry's own id has
    // been checked.
    Spec probe{"?", scope, &entry, instance, overrides, file};
    if (!entry.is_object())
        return fail(err, &probe, "", "", "an object entry must be a JSON object");
    if (!entry.contains("id") || !entry["id"].is_string() || entry["id"].get<std::string>().empty())
        return fail(err, &probe, "", "", "every object needs a string \"id\"");
    const std::string localId = entry["id"].get<std::string>();
    probe.id = localId;
    // Keys that start with "//" pass as comments, here as in the other key checks of the load.
    for (auto& [k, v] : entry.items())
        if (!knownKey(k) && k.rfind("//", 0) != 0)
            return fail(err, &probe, "", "", "unknown key \"" + k + "\"");

    if (entry.contains("prefab")) {
        // Scene entries have depth 0 and each prefab adds one, so an instance at depth 9 is
        // refused. This also ends the recursion when a prefab contains itself, directly or through
        // others.
        if (depth > 8) return fail(err, &probe, "", "", "prefabs nest too deep");
        if (!entry["prefab"].is_string())
            return fail(err, &probe, "", "", "\"prefab\" must be a name");
        const std::string pname = entry["prefab"].get<std::string>();
        std::string perr;
        const json* p = prefab(pname, perr);
        if (!p) return fail(err, &probe, "", "prefab", perr);
        const json* root = prefabRoot(*p);
        if (!root)
            return fail(err, &probe, "", "prefab", "prefab \"" + pname + "\" has no root object");
        // The root takes over the instance's id, which only one object can have.
        int roots = 0;
        for (const auto& o : (*p)["objects"]) roots += o.is_object() && !o.contains("parent");
        if (roots > 1)
            return fail(err, &probe, "", "prefab",
                        "prefab \"" + pname +
                            "\" has more than one root object (objects without a parent)");
        // Expanding the root must add exactly one Spec, since the code below takes the last one in
        // the list to be the root. A root that was itself an instance could add several.
        if (root->contains("prefab"))
            return fail(err, &probe, "", "prefab",
                        "the root of prefab \"" + pname + "\" cannot itself be a prefab instance");
        // An instance "lamp" inside the prefab instance "room" becomes "room/lamp", and the
        // objects in it "room/lamp/bulb" and so on. Two instances of one prefab therefore do not
        // clash.
        const std::string instId = scope.empty() ? localId : scope + "/" + localId;
        const json* ovr = entry.contains("overrides") ? &entry["overrides"] : nullptr;
        if (ovr && !ovr->is_object())
            return fail(err, &probe, "", "overrides",
                        "must be an object keyed by prefab object id");
        // Every override must land somewhere: a misspelt object id is an error, not a no-op.
        if (ovr)
            for (auto& [key, value] : ovr->items()) {
                // The empty key stands for the root, whatever its id is in the prefab.
                bool found = key.empty();
                for (const auto& o : (*p)["objects"])
                    found |= o.is_object() && o.contains("id") && o["id"] == key;
                if (!found)
                    return fail(err, &probe, "", "overrides",
                                "prefab \"" + pname + "\" has no object \"" + key + "\"");
            }
        const std::string pfile = "prefab " + pname;
        for (const auto& o : (*p)["objects"]) {
            // Compared by address, which works because prefabRoot returned a pointer into this
            // same array.
            const bool isRoot = &o == root;
            const json* own = nullptr;
            if (ovr && o.contains("id") && o["id"].is_string()) {
                // The root's override may be written under "" or under its own id; if both are
                // there, "" is used.
                const std::string key = isRoot ? "" : o["id"].get<std::string>();
                if (ovr->contains(key))
                    own = &(*ovr)[key];
                else if (isRoot && ovr->contains(o["id"].get<std::string>()))
                    own = &(*ovr)[o["id"].get<std::string>()];
                // Needed by failOverride: the Spec names the prefab as its file, but this block
                // was written in the file that holds the instance.
                if (own) overrideFiles_[own] = file;
            }
            if (isRoot) {
                // The root takes the instance's id, so the scene refers to it by that name.
                if (!expand(o, instId + "#root", pfile, &entry, own, depth + 1, err)) return false;
                // For a root "body" placed as "player", expand has just added the id
                // "player#root/body". It becomes the id "player" with scope "player" and alias
                // "player/body", so both names reach the object.
                Spec& s = specs_.back();
                s.id = instId;
                s.scope = instId;
                // Inside the prefab the root is still known by its own id.
                s.alias = instId + "/" + o["id"].get<std::string>();
            } else {
                if (!expand(o, instId, pfile, nullptr, own, depth + 1, err)) return false;
            }
        }
        return true;
    }
    const std::string id = scope.empty() ? localId : scope + "/" + localId;
    specs_.push_back(Spec{id, scope, &entry, instance, overrides, file});
    return true;
}

// On failure err is set and the scene keeps the settings and objects made up to that point.
bool Loader::run(const json& doc, std::string& err) {
    if (!doc.is_object()) return fail(err, nullptr, "", "", "a scene must be a JSON object");
    for (auto& [k, v] : doc.items())
        if (k != "objects" && k != "settings" && k.rfind("//", 0) != 0)
            return fail(err, nullptr, "", "", "unknown key \"" + k + "\" at the top");
    if (!doc.contains("objects") || !doc["objects"].is_array())
        return fail(err, nullptr, "", "", "a scene needs an \"objects\" list");
    if (doc.contains("settings")) {
        if (!doc["settings"].is_object())
            return fail(err, nullptr, "", "", "\"settings\" must be an object");
        scene_.setSettings(doc["settings"]);
    }
    for (const auto& entry : doc["objects"])
        if (!expand(entry, "", file_, nullptr, nullptr, 0, err)) return false;

    // Pass 1: objects, names, tags, ids.
    for (Spec& s : specs_) {
        // Expansion is finished, so the ids compared are full ones: "hand" may occur in two prefab
        // instances, but not twice in one scope.
        if (ids_.count(s.id)) return fail(err, &s, "", "id", "the id is used twice");
        const json& e = *s.entry;
        const json* inst = s.instance;
        // The instance's key wins over the prefab's. For an object that is not a prefab root, inst
        // is null and only its own entry counts.
        auto pick = [&](const char* key) -> const json* {
            if (inst && inst->contains(key)) return &(*inst)[key];
            if (e.contains(key)) return &e[key];
            return nullptr;
        };
        // Without a "name", the full id serves, for example "player/hand".
        std::string name = s.id;
        if (const json* n = pick("name")) {
            if (!n->is_string()) return fail(err, &s, "", "name", "must be a string");
            name = n->get<std::string>();
        }
        if (!s.alias.empty() && ids_.count(s.alias))
            return fail(err, &s, "", "id", "the id \"" + s.alias + "\" is used twice");
        GameObject& obj = scene_.createObject(name);
        obj.setId(s.id);
        s.obj = &obj;
        ids_[s.id] = &obj;
        // The alias joins the same table, so a later object whose full id equals it is refused as
        // a duplicate.
        if (!s.alias.empty()) ids_[s.alias] = &obj;
        if (const json* t = pick("tag")) {
            if (!t->is_string()) return fail(err, &s, "", "tag", "must be a string");
            obj.setTag(t->get<std::string>());
        }
    }
    // Pass 2: parents and local transforms.
    for (Spec& s : specs_) {
        const json& e = *s.entry;
        const json* inst = s.instance;
        auto pick = [&](const char* key) -> const json* {
            if (inst && inst->contains(key)) return &(*inst)[key];
            if (e.contains(key)) return &e[key];
            return nullptr;
        };
        // A prefab root's parent is written on the instance, in the instance's scope.
        scope_ = inst ? outerScope(s.scope) : s.scope;
        if (const json* p = pick("parent")) {
            GameObject* parent = nullptr;
            std::string perr;
            if (!FieldCodec<GameObject*>::read(*p, parent, *this, perr))
                return fail(err, &s, "", "parent", perr);
            // Must be tested before linking: a loop of parents would have no end for code that
            // recurses through children, as the scene's collectSubtree does.
            if (parent == s.obj || (parent && parent->transform().isChildOf(s.obj->transform())))
                return fail(err, &s, "", "parent", "an object cannot be its own ancestor");
            if (parent) s.obj->transform().setParent(&parent->transform(), false);
        }
        Transform& t = s.obj->transform();
        std::string terr;
        if (const json* v = pick("position")) {
            vec3 p;
            // The range test comes first, so the value is not read into the vector when it fails.
            if (!numbersInRange(*v, -kPositionRange, kPositionRange, terr) ||
                !FieldCodec<vec3>::read(*v, p, *this, terr))
                return fail(err, &s, "", "position", terr);
            t.setLocalPosition(p);
        }
        if (const json* v = pick("rotation")) {
            quat q;
            if (!numbersInRange(*v, -kMaxFieldMagnitude, kMaxFieldMagnitude, terr) ||
                !FieldCodec<quat>::read(*v, q, *this, terr))
                return fail(err, &s, "", "rotation", terr);
            t.setLocalRotation(q);
        }
        if (const json* v = pick("scale")) {
            vec3 sc;
            if (!numbersInRange(*v, -kScaleRange, kScaleRange, terr) ||
                !FieldCodec<vec3>::read(*v, sc, *this, terr))
                return fail(err, &s, "", "scale", terr);
            t.setLocalScale(sc);
        }
        // The instance's own "active" wins, then its override of the object, then the prefab's.
        const bool overridden = s.overrides && s.overrides->is_object() &&
                                s.overrides->contains(kActiveKey) &&
                                !(inst && inst->contains("active"));
        if (overridden && !(*s.overrides)[kActiveKey].is_boolean())
            return failOverride(err, s, "", kActiveKey, "must be true or false");
        // When an instance has its own "active", the override is skipped and pick finds the
        // instance's value; without either, the prefab entry's value is used, and with none the
        // object keeps its default.
        if (const json* a = overridden ? &(*s.overrides)[kActiveKey] : pick("active")) {
            if (!a->is_boolean()) return fail(err, &s, "", "active", "must be true or false");
            s.obj->initActiveSelf(a->get<bool>());
        }
    }
    // Pass 3: components.
    struct Made {
        Spec* spec;
        const json* fields;
        Component* comp;
        const ComponentType* type;
        std::string scope;  // where its references are looked up first
    };
    // Components are all made before any field is read, so a field can refer to a component that
    // comes later in the file.
    std::vector<Made> made;
    for (Spec& s : specs_)
        if (!readSwaps(s, err)) return false;
    for (Spec& s : specs_) {
        // The object's own components, then those a prefab instance adds to its root.
        const std::pair<const json*, std::string> lists[] = {{s.entry, s.scope},
                                                             {s.instance, outerScope(s.scope)}};
        // For an object that is not a prefab root the second pointer is null and is skipped. The
        // scopes differ because a component added on the instance is written outside the prefab
        // and names objects from there.
        for (const auto& [e, scope] : lists) {
            if (!e || !e->contains("components")) continue;
            const json& list = (*e)["components"];
            if (!list.is_array()) return fail(err, &s, "", "components", "must be a list");
            for (const auto& c : list) {
                if (!c.is_object() || !c.contains("type") || !c["type"].is_string())
                    return fail(err, &s, "", "components", "each component needs a \"type\"");
                const std::string tname = c["type"].get<std::string>();
                const ComponentType* type = engine_.registry().find(tname);
                if (!type || !type->make)
                    return fail(err, &s, tname, "", "unknown component type \"" + tname + "\"");
                // Swaps touch only components from the object's own entry. One that the instance
                // adds is made as the type it names, even if that type is in the swap table.
                if (e == s.entry)
                    if (auto o = swaps_.find(s.obj); o != swaps_.end())
                        if (auto it = o->second.find(tname); it != o->second.end())
                            type = it->second;
                made.push_back({&s, &c, engine_.registry().create(*type, *s.obj), type, scope});
            }
        }
    }
    // Pass 4: fields, then the instance's overrides, then required references.
    for (Made& m : made) {
        // References in this component are looked up from where its entry was written, so the
        // scope has to be set before the fields are read.
        scope_ = m.scope;
        for (auto& [key, value] : m.fields->items()) {
            if (key == "type" || key.rfind("//", 0) == 0) continue;
            // "enabled": false authors a component switched off (a hidden button image).
            if (key == "enabled" && !m.type->field(key)) {
                if (!value.is_boolean())
                    return fail(err, m.spec, m.type->name, key, "expected true or false");
                m.comp->setEnabled(value.get<bool>());
                continue;
            }
            const FieldInfo* f = m.type->field(key);
            if (!f) return fail(err, m.spec, m.type->name, key, "no such field");
            std::string ferr;
            if (!readField(*f, *m.comp, value, *this, ferr))
                return fail(err, m.spec, m.type->name, key, ferr);
        }
    }
    // Comes after the authored fields, so an overriding value replaces the prefab's. Fields the
    // override does not mention keep what the prefab gave them.
    for (Spec& s : specs_) {
        if (!s.overrides) continue;
        if (!s.overrides->is_object())
            return failOverride(err, s, "", "overrides", "must map component types to fields");
        // Overrides are written on the instance, so their references are read where it is.
        scope_ = outerScope(s.scope);
        for (auto& [tname, fields] : s.overrides->items()) {
            if (tname == kActiveKey || tname == kReplaceKey) continue;  // read in passes 2, 3
            // The key must name the type actually made: after "openDoor" is replaced by
            // "openDoor2", the fields go under "openDoor2". If the object has several components
            // of the type, the first one takes the override.
            const ComponentType* type = engine_.registry().find(tname);
            Component* target = nullptr;
            if (type)
                for (const auto& c : s.obj->components())
                    if (c->type() == type) {
                        target = c.get();
                        break;
                    }
            if (!target)
                return failOverride(err, s, tname, "",
                                    "override names a component the object does not have");
            if (!fields.is_object())
                return failOverride(err, s, tname, "", "override must be an object");
            for (auto& [key, value] : fields.items()) {
                // As on a component entry, "enabled": false switches the component off.
                if (key == "enabled" && !type->field(key)) {
                    if (!value.is_boolean())
                        return failOverride(err, s, tname, key, "expected true or false");
                    target->setEnabled(value.get<bool>());
                    continue;
                }
                const FieldInfo* f = type->field(key);
                if (!f) return failOverride(err, s, tname, key, "no such field");
                std::string ferr;
                if (!readField(*f, *target, value, *this, ferr))
                    return failOverride(err, s, tname, key, ferr);
            }
        }
    }
    // Checked last, so a required field left out in the prefab may still be supplied by an
    // override.
    for (Made& m : made)
        for (const FieldInfo& f : m.type->fields)
            if (f.required && f.empty(*m.comp))
                return fail(err, m.spec, m.type->name, f.name, "is required and was left empty");

    // Activation in the hierarchy, from the roots down.
    for (Spec& s : specs_)
        if (!s.obj->transform().parent()) s.obj->refreshHierarchy();
    return true;
}

// "replace": {"openDoor": "openDoor2"} on an inner object: each authored type must be one of
// the object's own components in the prefab, and the new type a known one.
bool Loader::readSwaps(Spec& s, std::string& err) {
    if (!s.overrides || !s.overrides->is_object() || !s.overrides->contains(kReplaceKey))
        return true;
    const json& r = (*s.overrides)[kReplaceKey];
    if (!r.is_object())
        return failOverride(err, s, "", kReplaceKey,
                            "must map authored component types to the types to make instead");
    auto& swaps = swaps_[s.obj];
    for (auto& [from, to] : r.items()) {
        // Matches against the prefab entry alone, so a misspelt type, or one that only the
        // instance adds, is reported and not quietly ignored.
        bool authored = false;
        if (s.entry->contains("components") && (*s.entry)["components"].is_array())
            for (const auto& c : (*s.entry)["components"])
                authored |= c.is_object() && c.contains("type") && c["type"] == from;
        if (!authored)
            return failOverride(err, s, from, kReplaceKey,
                                "the prefab object has no component \"" + from + "\" to replace");
        const ComponentType* type =
            to.is_string() ? engine_.registry().find(to.get<std::string>()) : nullptr;
        // The new type must also be one that can be made, the same test that pass 3 applies to
        // authored types.
        if (!type || !type->make)
            return failOverride(
                err, s, from, kReplaceKey,
                "replaces it with " + (to.is_string()
                                           ? "the unknown component type " + to.dump()
                                           : std::string("something that is not a type name")));
        swaps[from] = type;
    }
    return true;
}

// The Loader and its prefab cache last for this one call, so a later load reads prefab files
// afresh. The document must not change while it runs, because Specs point into it.
bool buildScene(Engine& engine, Scene& scene, const nlohmann::json& doc, const std::string& file,
                std::string& err) {
    Loader loader(engine, scene, file);
    return loader.run(doc, err);
}

}  // namespace nw
