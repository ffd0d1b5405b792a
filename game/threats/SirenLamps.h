#pragma once
// The siren monster's lamps, so that it reads at night: the lamp material (the siren
// mouths and eyes) and its lights follow what its siren plays. Silent, the lamps smoulder;
// on a patrol siren they glow steadily; on the hunting siren they strobe bright red, so a
// hunt is unmistakable even far off in the fog.
//
// Sits on the monster's root beside its siren AudioSource; reads only that source.
#include "engine/core/component.h"
#include "engine/core/fields.h"

namespace nw {

class AudioClip;
class AudioSource;
class Light;
class Material;

class SirenLamps : public Component {
  public:
    AudioSource* siren = nullptr;  // the monster's own (taken on creation when left empty)
    AudioClip* hunt = nullptr;     // the clip it plays while hunting
    Material* lamp = nullptr;      // the lamps' unlit material
    Light* headLight = nullptr;    // shines from the siren horns
    Light* faceLight = nullptr;    // in front of the figure, lights its face and body
    Color lampColor{1, 0.32f, 0.2f, 1};
    float headIntensity = 2.5f;
    float faceIntensity = 1.2f;
    float strobe = 6;  // flashes a second while hunting

    static void describe(FieldTable<SirenLamps>& t);
    void onCreate() override;
    void update() override;

  private:
    float phase_ = 0;
};

}  // namespace nw
