/*
 * Assembles one scene as JSON text for Level to load. chapter2Level opens the object list, appends
 * icons, probe animators and the three chapter2Item groups, then the caller's own objects, and
 * closes the list. Objects find each other through "#id" references, and tests look them up by the
 * same ids, so a renamed id has to change in both places. Tests then drive the scene by moving
 * "cam" between the positions below, which makes it enter and leave the trigger boxes.
 */
#pragma once
// A chapter-two test level: the player's camera collider far off with the hand point on
// it, the canister, crank and shovel (each with its buttons and key hint), the generator,
// the lever with its button, the car with its engine sound, the bridge, the well with the
// mounted crank and its three animated parts, and the mound. Every animator runs the probe.
#include <string>

#include "tests/game/chapter2/chapter2_fixture.h"

namespace nw::test {

// Outside every trigger built here: the stations lie at z = 0 and the items at z = 40. Moving
// "cam" back here counts as leaving a station.
inline constexpr vec3 kAway{0, 1.5f, -30};
// These four repeat the positions written in the JSON below and must change with them. Each
// station's box reaches 1 unit from its centre and the camera's sphere 0.3, so with 10 units
// between centres the camera touches one station at a time.
inline constexpr vec3 kAtGenerator{10, 1, 0};
inline constexpr vec3 kAtLever{20, 1, 0};
inline constexpr vec3 kAtWell{30, 1, 0};
inline constexpr vec3 kAtMound{40, 1, 0};

// The result starts with a comma, so it can only follow an object already in the list. `group` is
// spliced in right after the "zanyato" value, so it must be empty or start with a comma too. The
// icon ids are built from `id`: "canistra2" gives "canistra2_drop", which the generator also
// refers to.
inline std::string chapter2Item(const std::string& id, const std::string& type, int i,
                                const std::string& group) {
    // Indexes 0, 1 and 2 give x = -10, -4 and 2, far enough apart that the trigger spheres of
    // radius 1 never start out overlapping.
    const std::string x = std::to_string(-10 + 6 * i);
    return R"(,
  {"id": ")" +
           id + R"(", "position": [)" + x + R"(, 0.3, 40], "components": [
     {"type": "BoxCollider", "size": [0.4, 0.4, 0.4]},
     {"type": "SphereCollider", "isTrigger": true, "radius": 1},
     {"type": "Rigidbody", "mass": 1},
     {"type": "AudioSource", "clip": "asset:clip/take"},
     {"type": ")" +
           type + R"(", "player": "#hand", "take": "#)" + id + R"(_take:Image",
      "drop": "#)" +
           id + R"(_drop:Image", "e": "#)" + id + R"(_e:Text",
      "dropAudio": "asset:clip/drop", "zanyato": "#busy")" +
           group + R"(}]},
  {"id": ")" +
           id +
           R"(_take", "parent": "#canvas", "components": [{"type": "Image", "enabled": false}]},
  {"id": ")" +
           id +
           R"(_drop", "parent": "#canvas", "components": [{"type": "Image", "enabled": false}]},
  {"id": ")" +
           id +
           R"(_e", "parent": "#canvas", "components": [{"type": "Text", "text": "E", "enabled": false}]})";
}

inline std::string chapter2Level(const std::string& extra = "") {
    // Icons start enabled because the goal tests read a disabled "genCrest" as a fuelled
    // generator.
    auto icon = [](const char* id, bool on = true) {
        return std::string(R"(,
  {"id": ")") + id +
               R"(", "parent": "#canvas", "components": [{"type": "Image", "enabled": )" +
               (on ? "true" : "false") + "}]}";
    };
    // The probe's transitions all leave "idle", so each part whose trigger is checked needs an
    // animator of its own. Chapter2Content writes the probe file, so load this level with
    // realContent left false.
    auto probe = [](const char* id) {
        return std::string(R"(,
  {"id": ")") + id +
               R"(", "components": [{"type": "Animator", "controller": "asset:anim/probe"}]})";
    };
    // The list stays open at the end of this text. "carObj" has no car component here; GoalLevel
    // adds one after loading.
    std::string s = R"({"objects": [
  {"id": "floor", "position": [0, -0.5, 0],
   "components": [{"type": "BoxCollider", "size": [120, 1, 120]}]},
  {"id": "canvas", "components": [{"type": "Canvas"}]},
  {"id": "busy", "parent": "#canvas",
   "components": [{"type": "Text", "text": "Hands are busy"}, {"type": "HandZanyato", "hand": "#busy:Text"}]},
  {"id": "cam", "tag": "MainCamera", "position": )" +
                    vecText(kAway) + R"(,
   "components": [{"type": "SphereCollider", "isTrigger": true, "radius": 0.3}]},
  {"id": "hand", "parent": "#cam", "position": [0.3, -0.3, 0.6]},
  {"id": "gen", "position": [10, 1, 0], "components": [
     {"type": "BoxCollider", "isTrigger": true, "size": [2, 2, 2]},
     {"type": "AudioSource", "clip": "asset:clip/generatorHum", "loop": true},
     {"type": "Generator", "GeneratorImage": "#genImg:Image", "Generatorcrest": "#genCrest:Image",
      "Canistra": "#canistra2", "drop": "#canistra2_drop:Image", "mat": "asset:material/generator"}]},
  {"id": "lever", "position": [20, 1, 0], "components": [
     {"type": "BoxCollider", "isTrigger": true, "size": [2, 2, 2]},
     {"type": "AudioSource", "clip": "asset:clip/lever"},
     {"type": "ElectroEnd", "generator": "#gen", "ElectroImage": "#leverImg:Image",
      "Electrocrest": "#leverCrest:Image", "enableElectro": "#leverBtn:Image",
      "richag": "#leverAnim:Animator", "Most": "#bridge:Animator",
      "carSound": "#carObj:AudioSource", "CarAnim": "#carObj:Animator", "car": "#carObj"}]},
  {"id": "leverBtn", "parent": "#canvas", "components": [{"type": "Image", "enabled": false},
     {"type": "Button", "onClick": ["#lever:ElectroEnd.EnableRichag"]}]},
  {"id": "carObj", "position": [0, 0, 60], "components": [
     {"type": "AudioSource", "clip": "asset:clip/engineStart"},
     {"type": "Animator", "controller": "asset:anim/probe"}]},
  {"id": "well", "position": [30, 1, 0], "components": [
     {"type": "BoxCollider", "isTrigger": true, "size": [2, 2, 2]},
     {"type": "AudioSource", "clip": "asset:clip/wellWheel"},
     {"type": "Well", "Kran1": "#kranImg:Image", "KranCrest1": "#kranCrest:Image",
      "KranObject": "#kran", "sourse": "#well:AudioSource", "wheel": "asset:clip/wellWheel",
      "KranAnimObject": "#mountedKran", "anim1": "#wheel:Animator", "anim2": "#bucket:Animator",
      "anim3": "#waterObj:Animator", "water": "asset:material/water"}]},
  {"id": "mountedKran", "parent": "#well", "active": false},
  {"id": "mound", "position": [40, 1, 0], "components": [
     {"type": "BoxCollider", "isTrigger": true, "size": [2, 2, 2]},
     {"type": "AudioSource", "clip": "asset:clip/digging"},
     {"type": "bugor", "lopata": "#lopata", "lopataImage": "#shovelImg:Image",
      "lopatacrest": "#shovelCrest:Image"}]})";
    for (const char* id : {"genImg", "genCrest", "leverImg", "leverCrest", "kranImg", "kranCrest",
                           "shovelImg", "shovelCrest"})
        s += icon(id);
    for (const char* id : {"leverAnim", "bridge", "wheel", "bucket", "waterObj"}) s += probe(id);
    // The reference keys differ in case between the item types ("Lopata" here, "lopata" for the
    // crank), so they can't be copied from one to another.
    s += chapter2Item("canistra2", "podborCanistra2", 0,
                      R"(, "Lopata": "#lopata", "Kran": "#kran")");
    s +=
        chapter2Item("kran", "podborKran", 1, R"(, "lopata": "#lopata", "Canistra": "#canistra2")");
    s +=
        chapter2Item("lopata", "podborLopata", 2, R"(, "kran": "#kran", "Canistra": "#canistra2")");
    // `extra` is empty or starts with a comma and holds whole objects.
    return s + extra + "]}";
}

}  // namespace nw::test
