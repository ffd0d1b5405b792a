#pragma once
// The mound of earth of chapter two: walking up with the shovel in the hand digs it away
// (it vanishes 0.4 s later, the shovel stays in the hand); without the shovel it shows its
// hint icons (shovel and cross), which fade out after the player leaves.
#include "engine/core/component.h"
#include "engine/core/fields.h"

namespace nw {

class AudioSource;
class GameObject;
class Image;

class bugor : public Component {
  public:
    static constexpr float kDigDelay = 0.4f;  // seconds from the entry to the mound's going

    GameObject* lopata = nullptr;   // the shovel item (podborLopata)
    Image* lopataImage = nullptr;   // hint icon of the shovel
    Image* lopatacrest = nullptr;   // the cross over it
    float alpha = 0;                // current alpha of the two icons
    float alpha2 = 0;               // authored, not read
    bool ghost = false;             // the icons fade out
    AudioSource* sourse = nullptr;  // run time: the own source, digging

    static void describe(FieldTable<bugor>& t);

    void onCreate() override;
    void update() override;
    void onTriggerEnter(Collider& other) override;
    void onTriggerExit(Collider& other) override;

  private:
    Sequence startBugor();
    void setIcons(float a);
};

}  // namespace nw
