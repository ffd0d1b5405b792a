#pragma once
// A small level with the player's parts, for the player and item tests: a floor, the
// player (controller, footsteps, crouching, screamer), a joystick, the touch-look area, the
// stamina bar and the crouch buttons. The game components are reached through `rig`.
#include <string>

#include <gtest/gtest.h>

#include "engine/anim/animation.h"
#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/physics/physics.h"
#include "engine/ui/ui.h"
#include "game/items/register.h"
#include "game/player/FPScontroller.h"
#include "game/player/HandZanyato.h"
#include "game/player/SitScript.h"
#include "game/player/TouchField.h"
#include "game/player/crimmer_script.h"
#include "game/player/register.h"
#include "game/world/register.h"
#include "tests/support/chapter_engine.h"

namespace nw::test {

inline EngineConfig testConfig() {
    EngineConfig c;
    c.contentDir = NW_SOURCE_DIR "/content";
    c.headless = true;
    return c;
}

// The player's objects as JSON entries, joined with `extra` (more entries, comma-led).
inline std::string playerLevel(const std::string& extra = "") {
    return R"({"objects": [
  {"id": "floor", "position": [0, -0.5, 0],
   "components": [{"type": "BoxCollider", "size": [400, 1, 400]}]},
  {"id": "player", "tag": "Player",
   "components": [
     {"type": "CharacterController", "height": 3, "radius": 0.4, "center": [0, 1.5, 0]},
     {"type": "AudioSource", "clip": "asset:clip/footstep1", "spatial": false},
     {"type": "AudioSource", "clip": "asset:clip/footstep2", "spatial": false},
     {"type": "FPScontroller", "groundGravity": 20, "clampAngle": [70, 80], "sensetyvity": 5,
      "_source2": "#player:AudioSource[1]", "speed": "#bar:Image", "hand": "#hands:Animator",
      "hrust1": "#crunch1:AudioSource", "hrust2": "#crunch2:AudioSource"},
     {"type": "SitScript", "SitDown": "#stand:Image", "SitUp": "#crouch:Image",
      "player": "#player"},
     {"type": "crimmer_script", "clown": "#clown"}]},
  {"id": "camera", "tag": "MainCamera", "parent": "#player", "position": [0, 2.6, 0],
   "components": [{"type": "SphereCollider", "isTrigger": true, "radius": 0.3}]},
  {"id": "hand", "parent": "#camera", "position": [0.35, -0.35, 0.7]},
  {"id": "hands", "parent": "#camera",
   "components": [{"type": "Animator", "controller": "asset:anim/hands"}]},
  {"id": "crunch1", "parent": "#player", "components": [{"type": "AudioSource", "clip": "asset:clip/crunch1"}]},
  {"id": "crunch2", "parent": "#player", "components": [{"type": "AudioSource", "clip": "asset:clip/crunch2"}]},
  {"id": "clown", "position": [0, 2.6, 30]},
  {"id": "bunkerZone", "position": [0, 1, -40],
   "components": [{"type": "BoxCollider", "isTrigger": true, "size": [4, 2, 4]},
                  {"type": "bunker", "sitPlayer": "#player"}]},
  {"id": "canvas", "components": [{"type": "Canvas"}]},
  {"id": "look", "tag": "TouchField", "parent": "#canvas",
   "components": [{"type": "Image", "raycastTarget": true}, {"type": "TouchField"}]},
  {"id": "joy", "tag": "MobileJoystick", "parent": "#canvas",
   "components": [{"type": "VirtualJoystick"}]},
  {"id": "bar", "parent": "#canvas", "components": [{"type": "Image"}]},
  {"id": "stand", "parent": "#canvas", "components": [{"type": "Image"}]},
  {"id": "crouch", "parent": "#canvas", "components": [{"type": "Image"}]})" +
           extra + "]}";
}

// An engine with every facility the player and the items use, and a loaded level.
class Level {
  public:
    explicit Level(const std::string& json, float dt = 1.0f / 60.0f) : e(testConfig()), dt(dt) {
        e.log().quiet = true;
        e.renderEnabled = false;
        installPhysics(e);
        installUi(e);
        installAudio(e, true);
        installAnimation(e);
        registerPlayerComponents(e.registry());
        registerItemComponents(e.registry());
        registerWorldComponents(e.registry());
        std::string err;
        loaded = e.loadSceneFromJson("t", json, "fixture", err);
        EXPECT_TRUE(loaded) << err;
    }

    GameObject& obj(const std::string& id) {
        GameObject* o = e.scene().findById(id);
        EXPECT_NE(o, nullptr) << id;
        return *o;
    }
    template <class T>
    T& get(const std::string& id) {
        T* c = obj(id).getComponent<T>();
        EXPECT_NE(c, nullptr) << id;
        return *c;
    }

    // One frame as the app runs it: input starts the frame, then the engine.
    void frame() {
        e.input().beginFrame();
        e.frame(dt);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
    void seconds(float s) { frames(static_cast<int>(s / dt + 0.5f)); }
    // A key that goes down at the start of the next frame and up at the start of the one
    // after.
    void tap(const char* key) { testsupport::tapKey(e, key, dt); }
    void pressDuringNextFrame(const char* key) {
        e.input().beginFrame();
        e.input().keyEvent(key, true);
        e.frame(dt);
    }

    Engine e;
    float dt;
    bool loaded = false;
};

class PlayerLevel : public Level {
  public:
    explicit PlayerLevel(const std::string& extra = "", float dt = 1.0f / 60.0f)
        : Level(playerLevel(extra), dt),
          fp(get<FPScontroller>("player")),
          sit(get<SitScript>("player")),
          body(get<CharacterController>("player")),
          bar(get<Image>("bar")),
          look(get<TouchField>("look")) {}

    FPScontroller& fp;
    SitScript& sit;
    CharacterController& body;
    Image& bar;
    TouchField& look;
};

}  // namespace nw::test
