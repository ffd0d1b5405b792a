/*
 * Builds one scene as JSON text and wraps it in a level that item tests drive by object id. The
 * table of items is the source for the generated part: each row becomes an item and its three
 * canvas widgets, while the props the rows point at are fixed text. Both strings go to
 * PlayerLevel, whose scene supplies the player, the hand, the canvas and the camera they refer to.
 * References run both ways between the two strings, so neither works without the other. Tests then
 * call trigger handlers directly with the camera's collider, so no object has to be moved to enter
 * a volume.
 */
#pragma once
// A level with the player, the twelve carried items (each with its take and drop buttons
// and key hint), the hands-busy hint, the chain, the three boards over a door, the rope,
// the grate, the candy and the pizza notice.
#include <map>
#include <string>
#include <vector>

#include "game/items/CarriedItem.h"
#include "game/items/cepo4ka.h"
#include "game/items/pizza.h"
#include "game/items/podbor.h"
#include "game/items/takeScript.h"
#include "game/world/Doski.h"
#include "game/world/Doski1.h"
#include "game/world/Doski2.h"
#include "game/world/openDoor.h"
#include "game/world/verevka.h"
#include "tests/game/player/player_fixture.h"

namespace nw::test {

// One row of the scene's item table. The field names in refs must match the members of that
// component type letter for letter, and the types differ among themselves: the shovel is "Lopata"
// for canistra2 and key2 but "lopata" for kran and secator.
struct ItemDef {
    const char* id;
    const char* type;
    int chapter;
    // Field name -> item id, in the member's order.
    std::vector<std::pair<const char*, const char*>> refs;
    // Starts with a comma because it is appended right after the last reference, inside the same
    // component. An empty string adds nothing.
    const char* extra;  // more fields, comma-led JSON
};

// Built once on the first call and shared, so references to its rows stay valid for the whole run.
// Each item refers to all the others of its chapter: six for the seven items of chapter one, four
// for the five of chapter two. A new item therefore needs an entry in the refs of its whole group.
// The row order also sets where an item lies.
inline const std::vector<ItemDef>& itemDefs() {
    static const std::vector<ItemDef> defs = {
        {"key",
         "podborKey",
         1,
         {{"bolt", "bolt"},
          {"stone", "stone"},
          {"electro", "electro"},
          {"Canistra", "canistra"},
          {"Autokey", "autokey"},
          {"Mont", "mont"}},
         ""},
        {"autokey",
         "podborAutokey",
         1,
         {{"key", "key"},
          {"stone", "stone"},
          {"electro", "electro"},
          {"Canistra", "canistra"},
          {"bolt", "bolt"},
          {"Mont", "mont"}},
         ""},
        {"bolt",
         "podborBolt",
         1,
         {{"key", "key"},
          {"stone", "stone"},
          {"electro", "electro"},
          {"Canistra", "canistra"},
          {"Autokey", "autokey"},
          {"Mont", "mont"}},
         R"(, "cepo4ka": "#chain")"},
        {"canistra",
         "podborCanistra",
         1,
         {{"key", "key"},
          {"stone", "stone"},
          {"bolt", "bolt"},
          {"electro", "electro"},
          {"Autokey", "autokey"},
          {"Mont", "mont"}},
         R"(, "PlayerReal": "#player")"},
        {"electro",
         "podborElectro",
         1,
         {{"key", "key"},
          {"stone", "stone"},
          {"bolt", "bolt"},
          {"Canistra", "canistra"},
          {"Autokey", "autokey"},
          {"Mont", "mont"}},
         ""},
        {"mont",
         "podborMont",
         1,
         {{"key", "key"},
          {"stone", "stone"},
          {"electro", "electro"},
          {"Canistra", "canistra"},
          {"Autokey", "autokey"},
          {"bolt", "bolt"}},
         R"(, "doska": "#board0", "doska1": "#board1", "doska2": "#board2")"},
        {"stone",
         "podborStone",
         1,
         {{"key", "key"},
          {"bolt", "bolt"},
          {"electro", "electro"},
          {"Canistra", "canistra"},
          {"Autokey", "autokey"},
          {"Mont", "mont"}},
         R"(, "playerReal": "#player:CharacterController",
            "resh": "#bar0:Rigidbody", "resh1": "#bar1:Rigidbody", "resh2": "#bar2:Rigidbody",
            "resh3": "#bar3:Rigidbody", "crash": "#grate:AudioSource",
            "reshCol": "#bar0:BoxCollider", "reshCol1": "#bar1:BoxCollider",
            "reshCol2": "#bar2:BoxCollider", "reshCol3": "#bar3:BoxCollider")"},
        {"canistra2",
         "podborCanistra2",
         2,
         {{"Lopata", "lopata"}, {"Key2", "key2"}, {"Secator", "secator"}, {"Kran", "kran"}},
         ""},
        {"key2",
         "podborKey2",
         2,
         {{"Secator", "secator"},
          {"Kran", "kran"},
          {"Lopata", "lopata"},
          {"Canistra", "canistra2"}},
         R"(, "verevka": "#rope")"},
        {"kran",
         "podborKran",
         2,
         {{"lopata", "lopata"}, {"Secator", "secator"}, {"key", "key2"}, {"Canistra", "canistra2"}},
         ""},
        {"lopata",
         "podborLopata",
         2,
         {{"kran", "kran"}, {"Secator", "secator"}, {"key", "key2"}, {"Canistra", "canistra2"}},
         ""},
        {"secator",
         "podborSecator",
         2,
         {{"lopata", "lopata"}, {"Kran", "kran"}, {"key", "key2"}, {"Canistra", "canistra2"}},
         ""},
    };
    return defs;
}

// The text begins with a comma, as it continues an object list that already has entries. The
// result is not valid JSON by itself.
inline std::string itemEntries() {
    // The shelf sits at the origin, so an item's local position is also its world position. It
    // gives the items a parent, which lets a test tell an item still in its authored place from a
    // detached one.
    std::string s = R"(, {"id": "shelf", "position": [0, 0, 0]})";
    int i = 0;
    for (const ItemDef& d : itemDefs()) {
        const std::string id = d.id;
        // Items lie 8 apart along x, from -44 for the first to -44 + 8 * 11 = 44 for the twelfth.
        // With trigger spheres of radius 1.5 that leaves a gap of 5 between neighbours, so no
        // volume overlaps the next by position alone.
        const std::string x = std::to_string(-44 + 8 * i++);
        // The item has a solid box to lie on and a larger trigger sphere for the reach. Its
        // "player" field is given the hand point, not the player object. The take, drop and e
        // references carry a component suffix, such as "#key_take:Image", while the item
        // references added next name whole objects.
        s += R"(, {"id": ")" + id + R"(", "parent": "#shelf", "position": [)" + x +
             R"(, 0.2, 40], "components": [
              {"type": "BoxCollider", "size": [0.4, 0.4, 0.4]},
              {"type": "SphereCollider", "isTrigger": true, "radius": 1.5},
              {"type": "Rigidbody", "mass": 1},
              {"type": "AudioSource", "clip": "asset:clip/take"},
              {"type": ")" +
             d.type + R"(", "player": "#hand", "take": "#)" + id + R"(_take:Image", "drop": "#)" +
             id + R"(_drop:Image", "e": "#)" + id +
             R"(_e:Text", "dropAudio": "asset:clip/drop", "zanyato": "#hint")";
        // For the key the first pass adds , "bolt": "#bolt". The target may come later in the
        // scene text, as the bolt does here.
        for (const auto& [field, ref] : d.refs)
            s += R"(, ")" + std::string(field) + R"(": "#)" + ref + "\"";
        s += d.extra;
        // Closes the item component, the component list and the object, in that order, so all
        // fields have to be appended before it.
        s += "}]}";
        // The click is bound by component type and method name, "#key:podborKey.TakeBolt" for the
        // key. A wrong type in the table would break the button as well as the item. The drop
        // button below is wired the same way to DropBolt.
        s += R"(, {"id": ")" + id +
             R"(_take", "parent": "#canvas", "components": [{"type": "Image"},
                 {"type": "Button", "onClick": ["#)" +
             id + ":" + d.type + R"(.TakeBolt"]}]})";
        s += R"(, {"id": ")" + id +
             R"(_drop", "parent": "#canvas", "components": [{"type": "Image"},
                 {"type": "Button", "onClick": ["#)" +
             id + ":" + d.type + R"(.DropBolt"]}]})";
        s += R"(, {"id": ")" + id +
             R"(_e", "parent": "#canvas", "components": [{"type": "Text", "text": "E"}]})";
    }
    return s;
}

// Continues the same object list, hence the leading comma. The props stand at z = 80 in groups 20
// apart along x, well away from the items at z = 40. The ids here are used by the extra fields of
// the item table, and the rope in turn refers to the secator, so renaming one means changing both
// places. Only board0 has a solid collider beside its trigger and links to the other two boards
// and the door.
inline std::string propEntries() {
    return R"(,
  {"id": "hint", "parent": "#canvas",
   "components": [{"type": "Text", "text": "Hands are busy"}, {"type": "HandZanyato", "hand": "#hint:Text"}]},
  {"id": "chain", "position": [0, 1, 80],
   "components": [{"type": "BoxCollider", "isTrigger": true, "size": [2, 2, 2]},
                  {"type": "AudioSource", "clip": "asset:clip/chainBreak"},
                  {"type": "cepo4ka", "cepo4ka1": "#chainLinks", "zamok": "#chainLock:Rigidbody",
                   "anim": "#chainLinks:Animator"}]},
  {"id": "chainLinks", "parent": "#chain", "components": [{"type": "Animator"}]},
  {"id": "chainLock", "position": [0, 1, 80.5],
   "components": [{"type": "BoxCollider", "size": [0.2, 0.3, 0.1]},
                  {"type": "Rigidbody", "isKinematic": true}]},
  {"id": "door", "position": [20, 0, 80],
   "components": [{"type": "BoxCollider", "isTrigger": true, "size": [2, 3, 2]},
                  {"type": "AudioSource", "clip": "asset:clip/doorOpen"},
                  {"type": "openDoor", "doskiOn": true}]},
  {"id": "board0", "parent": "#door", "position": [0, 1.2, 0.3],
   "components": [{"type": "BoxCollider", "isTrigger": true, "size": [1.5, 0.2, 0.6]},
                  {"type": "BoxCollider", "size": [1.5, 0.2, 0.05]},
                  {"type": "Rigidbody", "isKinematic": true},
                  {"type": "AudioSource", "clip": "asset:clip/boardCreak"},
                  {"type": "Doski", "doska1": "#board1", "doska2": "#board2", "door": "#door"}]},
  {"id": "board1", "parent": "#door", "position": [0, 1.6, 0.3],
   "components": [{"type": "BoxCollider", "isTrigger": true, "size": [1.5, 0.2, 0.6]},
                  {"type": "Rigidbody", "isKinematic": true},
                  {"type": "AudioSource", "clip": "asset:clip/boardCreak"}, {"type": "Doski1"}]},
  {"id": "board2", "parent": "#door", "position": [0, 2.0, 0.3],
   "components": [{"type": "BoxCollider", "isTrigger": true, "size": [1.5, 0.2, 0.6]},
                  {"type": "Rigidbody", "isKinematic": true},
                  {"type": "AudioSource", "clip": "asset:clip/boardCreak"}, {"type": "Doski2"}]},
  {"id": "rope", "position": [40, 2, 80],
   "components": [{"type": "BoxCollider", "isTrigger": true, "size": [2, 3, 2]},
                  {"type": "AudioSource", "clip": "asset:clip/ropeCut"},
                  {"type": "verevka", "secator": "#secator", "SecatorImage": "#ropeIcon:Image",
                   "Secatorcrest": "#ropeCross:Image", "scvorAnim": "#ropeEnd:Animator",
                   "ver": "#ropeEnd"}]},
  {"id": "ropeEnd", "position": [40, 1, 80], "components": [{"type": "Animator"}]},
  {"id": "ropeIcon", "parent": "#canvas", "components": [{"type": "Image"}]},
  {"id": "ropeCross", "parent": "#canvas", "components": [{"type": "Image"}]},
  {"id": "grate", "tag": "Reshotka", "position": [60, 1, 80],
   "components": [{"type": "BoxCollider", "isTrigger": true, "size": [3, 3, 0.5]},
                  {"type": "AudioSource", "clip": "asset:clip/grateCrash"}]},
  {"id": "bar0", "position": [59, 1.5, 80], "components": [{"type": "BoxCollider", "size": [0.1, 3, 0.1]}, {"type": "Rigidbody"}]},
  {"id": "bar1", "position": [59.7, 1.5, 80], "components": [{"type": "BoxCollider", "size": [0.1, 3, 0.1]}, {"type": "Rigidbody"}]},
  {"id": "bar2", "position": [60.3, 1.5, 80], "components": [{"type": "BoxCollider", "size": [0.1, 3, 0.1]}, {"type": "Rigidbody"}]},
  {"id": "bar3", "position": [61, 1.5, 80], "components": [{"type": "BoxCollider", "size": [0.1, 3, 0.1]}, {"type": "Rigidbody"}]},
  {"id": "terrain", "tag": "tirrain", "position": [0, -50, 0],
   "components": [{"type": "BoxCollider", "size": [1, 1, 1]}]},
  {"id": "candy", "position": [80, 1, 80],
   "components": [{"type": "BoxCollider", "isTrigger": true, "size": [1, 1, 1]},
                  {"type": "Animator"},
                  {"type": "takeScript", "takeAnim": "#candy:Animator", "player": "#player",
                   "take": "#candyTake", "TakeUI": "#candyTake:Image"}]},
  {"id": "candyTake", "parent": "#canvas", "components": [{"type": "Image"}]},
  {"id": "pizzaZone", "position": [100, 1, 80],
   "components": [{"type": "BoxCollider", "isTrigger": true, "size": [3, 3, 3]},
                  {"type": "pizza", "iwontpizza": "#pizzaText:Text"}]},
  {"id": "pizzaText", "parent": "#canvas", "components": [{"type": "Text", "text": "pizza"}]})";
}

// Adds lookups by item id to the player level. The widget lookups rely on the suffixes _take,
// _drop and _e that itemEntries gives the ids.
class ItemLevel : public PlayerLevel {
  public:
    // The base class is constructed first and loads the scene, which is why the cam and hint
    // references can be looked up in the initialiser list. A test of frame-rate behaviour passes
    // its own dt.
    explicit ItemLevel(float dt = 1.0f / 60.0f)
        : PlayerLevel(itemEntries() + propEntries(), dt),
          cam(get<SphereCollider>("camera")),
          hint(get<HandZanyato>("hint")) {
        // One frame has already run when a test gets the level, so the tests see the items after
        // their first update, not as freshly loaded.
        frame();
    }
    // Finds the item through the common base type, so one call serves all twelve. The pointer is
    // dereferenced unchecked: the id must belong to an item, not to a prop.
    CarriedItem& item(const std::string& id) { return *obj(id).getComponent<CarriedItem>(); }
    Image& takeBtn(const std::string& id) { return get<Image>(id + "_take"); }
    Image& dropBtn(const std::string& id) { return get<Image>(id + "_drop"); }
    Text& hintE(const std::string& id) { return get<Text>(id + "_e"); }
    Collider& trigger(const std::string& id) { return get<Collider>(id); }
    // The camera's collider enters or leaves an item's (or prop's) volume.
    void enter(const std::string& id) {
        // Calls the handler of every component on the object, as a real entry would concern them
        // all. The camera does not move and physics records no overlap, so no exit follows by
        // itself: a test has to call leave.
        for (const auto& c : obj(id).components()) c->onTriggerEnter(cam);
    }
    void leave(const std::string& id) {
        for (const auto& c : obj(id).components()) c->onTriggerExit(cam);
    }
    // Hides every take and drop button and hint, as a level starts.
    void hideAll() {
        // Only the widgets change. Flags such as takeDrop and the hint's ghost keep their values,
        // so a test that reuses a level must reset those too. Without this call, a check that
        // entering a volume shows a button could pass on a button that was visible already.
        for (const ItemDef& d : itemDefs()) {
            takeBtn(d.id).setEnabled(false);
            dropBtn(d.id).setEnabled(false);
            hintE(d.id).setEnabled(false);
        }
    }

    // Both references point into the loaded scene and are good only as long as this level and its
    // objects live.
    SphereCollider& cam;
    HandZanyato& hint;
};

}  // namespace nw::test
