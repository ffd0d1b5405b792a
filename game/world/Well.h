#pragma once
// The well of chapter two. Walking up with the crank in the hand fits it: the crank item
// leaves the game, the crank shows mounted on the well, the well's three animations start
// and its wheel sounds. Its hint icons (crank and cross) show on every entry until then.
// The water's texture scrolls from the start of the scene.
#include "engine/core/component.h"
#include "engine/core/fields.h"

namespace nw {

class Animator;
class AudioClip;
class AudioSource;
class GameObject;
class Image;
class Material;

class Well : public Component {
  public:
    static constexpr float kWheelDelay = 0.1f;   // seconds from the fitting to the wheel sound
    static constexpr float kWaterScroll = 0.1f;  // texture offset per second of game time

    Image* Kran1 = nullptr;                // hint icon of the crank
    Image* KranCrest1 = nullptr;           // the cross over it
    float alpha = 0;                       // current alpha of the two icons
    float alpha2 = 0;                      // authored, not read
    bool ghost = false;                    // the icons fade out
    GameObject* KranObject = nullptr;      // the crank item (podborKran)
    AudioSource* sourse = nullptr;         // the well's sound source
    AudioClip* wheel = nullptr;            // the turning wheel, once, after kWheelDelay
    GameObject* KranAnimObject = nullptr;  // the crank mounted on the well
    Animator* anim1 = nullptr;             // receives "trig1"
    Animator* anim2 = nullptr;             // receives "trig2"
    Animator* anim3 = nullptr;             // receives "trig3"
    Material* water = nullptr;             // the water; its main texture scrolls
    float offset = 1;                      // current vertical texture offset of `water`

    static void describe(FieldTable<Well>& t);

    void update() override;
    void onTriggerEnter(Collider& other) override;
    void onTriggerExit(Collider& other) override;

  private:
    Sequence startSound();
    void setIcons(float a);
};

}  // namespace nw
