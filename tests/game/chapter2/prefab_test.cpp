// The generator, well and clown prefabs in a level that fills in their references, on the
// game's own content: the chain from canister to bridge, the crank on the well, the chase.
#include <gtest/gtest.h>

#include "game/flow/car.h"
#include "game/items/podbor.h"
#include "game/threats/ai_clown.h"
#include "game/world/ElectroEnd.h"
#include "game/world/Generator.h"
#include "tests/game/chapter2/chapter2_level.h"

namespace nw::test {
namespace {

// Builds the scene as one JSON string: the fixed literal first, then the images, then the two
// carried items. The literal ends without a comma after the clown, so every piece appended later
// must bring its own leading comma, and the closing brackets go on last.
std::string prefabLevel() {
    std::string s = R"({"settings": {"navigation": {"cellSize": 0.3}}, "objects": [
  {"id": "floor", "position": [0, -0.5, 0],
   "components": [{"type": "BoxCollider", "size": [120, 1, 120]}]},
  {"id": "canvas", "components": [{"type": "Canvas"}]},
  {"id": "busy", "parent": "#canvas",
   "components": [{"type": "Text", "text": "Hands are busy"}, {"type": "HandZanyato", "hand": "#busy:Text"}]},
  {"id": "player", "tag": "Player", "position": [0, 1, -30],
   "components": [{"type": "CharacterController", "height": 2, "radius": 0.4}]},
  {"id": "cam", "tag": "MainCamera", "position": [0, 1.5, -30],
   "components": [{"type": "SphereCollider", "isTrigger": true, "radius": 0.3}]},
  {"id": "hand", "parent": "#cam", "position": [0.3, -0.3, 0.6]},
  {"id": "gen", "prefab": "generator", "position": [10, 0, 0],
   "overrides": {
     "generator": {"Generator": {"GeneratorImage": "#i1:Image", "Generatorcrest": "#i2:Image",
                                 "Canistra": "#canistra2", "drop": "#canistra2_drop:Image"}},
     "lever": {"ElectroEnd": {"ElectroImage": "#i3:Image", "Electrocrest": "#i4:Image",
                              "enableElectro": "#leverBtn:Image", "Most": "#bridge:Animator",
                              "carSound": "#carObj:AudioSource", "CarAnim": "#carObj:Animator",
                              "car": "#carObj"}}}},
  {"id": "leverBtn", "parent": "#canvas", "components": [{"type": "Image", "enabled": false},
     {"type": "Button", "onClick": ["#gen/lever:ElectroEnd.EnableRichag"]}]},
  {"id": "carObj", "position": [0, 0, 60], "components": [
     {"type": "AudioSource", "clip": "asset:clip/engineStart"},
     {"type": "Animator", "controller": "asset:anim/carStart"}]},
  {"id": "bridge", "position": [0, 0, 80], "components": [
     {"type": "Animator", "controller": "asset:anim/bridge"}]},
  {"id": "well", "prefab": "well", "position": [30, 0, 0],
   "overrides": {"well": {"Well": {"Kran1": "#i5:Image", "KranCrest1": "#i6:Image",
                                   "KranObject": "#kran"}}}},
  {"id": "clown", "prefab": "clown", "position": [-30, 1, 20],
   "overrides": {"clown": {"ai_clown": {"player": "#player"}}}})";
    // These six images are the targets of the prefab overrides above: i1 and i2 for the generator,
    // i3 and i4 for the lever, i5 and i6 for the well. Renaming one means changing its override
    // too.
    for (const char* id : {"i1", "i2", "i3", "i4", "i5", "i6"})
        s += std::string(R"(,
  {"id": ")") +
             id + R"(", "parent": "#canvas", "components": [{"type": "Image"}]})";
    // The two items refer to each other by id, and the generator's and well's overrides name the
    // same ids, so all of these must change together.
    s += chapter2Item("canistra2", "podborCanistra2", 0, R"(, "Kran": "#kran")");
    s += chapter2Item("kran", "podborKran", 1, R"(, "Canistra": "#canistra2")");
    return s + "]}";
}

struct PrefabLevel : Level {
    PrefabLevel() : Level(prefabLevel(), false, true) {
        // After a failed load there are no objects to look up, so setup stops here and `end` stays
        // null. Each test therefore asserts `loaded` before touching anything else.
        if (!loaded) return;
        end = &obj("carObj").addComponent<car>();
        frame();
    }
    // The player's body and camera go together.
    void walkTo(vec3 p) {
        // The body goes half a unit below the camera, the same gap as in the scene: a walk to
        // height 1.5 puts the body at 1.
        obj("player").transform().setPosition(p - vec3(0, 0.5f, 0));
        moveTo("cam", p);
    }
    car* end = nullptr;
};

TEST(ChapterTwoPrefabs, CanisterGeneratorLeverBridge) {
    PrefabLevel lv;
    ASSERT_TRUE(lv.loaded);
    // The canister has to be in the hand before the walk, because arriving at the generator is
    // what uses it up.
    lv.get<podborCanistra2>("canistra2").TakeBolt();
    lv.walkTo({10, 1.5f, 0});
    EXPECT_TRUE(lv.get<Generator>("gen").running());
    EXPECT_FALSE(lv.obj("canistra2").activeSelf());
    EXPECT_TRUE(lv.get<AudioSource>("gen").isPlaying());

    lv.walkTo({13.2f, 1.5f, 0});  // the lever, beside the generator
    // The scene starts this image disabled, so finding it enabled shows that the approach to the
    // lever switched it on.
    ASSERT_TRUE(lv.get<Image>("leverBtn").enabled());
    // Runs the button's first handler directly, which the scene binds to the lever's EnableRichag,
    // so no pointer input is needed.
    lv.get<Button>("leverBtn").onClick().at(0)();
    // Checked with no frame in between: the value is set within the click itself, while the
    // animations and the car's sound are checked after the wait.
    EXPECT_EQ(lv.end->end, 3);
    lv.seconds(2.1f);
    EXPECT_EQ(lv.get<Animator>("gen/lever").currentState(), "down");
    EXPECT_EQ(lv.get<Animator>("bridge").currentState(), "lowering");
    EXPECT_TRUE(lv.get<AudioSource>("carObj").isPlaying());
}

TEST(ChapterTwoPrefabs, TheCrankTurnsTheWellAndTheClownGivesChase) {
    PrefabLevel lv;
    ASSERT_TRUE(lv.loaded);
    // Makes sure the chase has not begun already, so the later check can only pass because of the
    // walk.
    EXPECT_FALSE(lv.get<ai_clown>("clown").startRun);
    lv.get<podborKran>("kran").TakeBolt();
    lv.walkTo({30, 1.5f, -1.5f});
    EXPECT_TRUE(lv.obj("well/mountedCrank").activeInHierarchy());
    lv.frame();
    EXPECT_EQ(lv.get<Animator>("well/wheel").currentState(), "wheel");
    EXPECT_EQ(lv.get<Animator>("well/bucket").currentState(), "bucket");
    EXPECT_EQ(lv.get<Animator>("well/waterSurface").currentState(), "water");

    // From the clown at (-30, 1, 20) this is 3 units to the side and 12 along z, about 12.4 away.
    lv.walkTo({-27, 1.5f, 8});  // behind the clown, but not exactly
    lv.seconds(0.2f);
    EXPECT_TRUE(lv.get<ai_clown>("clown").startRun);
    // Each warning is reported as its own failure without ending the loop, so one run lists them
    // all.
    for (const auto& w : lv.e->log().warnings()) ADD_FAILURE() << w;
}

}  // namespace
}  // namespace nw::test
