#pragma once
// The rope with something hanging from it: cut with the pruning shears in the hand, after
// which the chapter-two key can be taken.
#include "engine/core/component.h"
#include "engine/core/fields.h"

namespace nw {

class Animator;
class AudioSource;
class GameObject;
class Image;

class verevka : public Component {
  public:
    static constexpr float kCutDelay = 0.4f;  // seconds from the entry to the cut

    GameObject* secator = nullptr;  // the shears item (podborSecator)
    Image* SecatorImage = nullptr;  // hint icon of the shears
    Image* Secatorcrest = nullptr;  // the cross over it
    float alpha = 0;                // current alpha of the two icons
    float alpha2 = 0;               // authored, not read
    bool ghost = false;             // the icons fade out
    Animator* scvorAnim = nullptr;  // the hanging object; receives "scvorTrigger"
    AudioSource* sourse = nullptr;  // run time: the cutting sound
    GameObject* ver = nullptr;      // a further part of the rope, gone when cut
    bool StartKey = false;          // the rope is cut; read by podborKey2

    static void describe(FieldTable<verevka>& t);

    void onCreate() override;
    void update() override;
    void onTriggerEnter(Collider& other) override;
    void onTriggerExit(Collider& other) override;

  private:
    Sequence startVer();
    void setIcons(float a);
};

}  // namespace nw
