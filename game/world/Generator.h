#pragma once
// The generator of chapter two: walking up with the chapter-two canister in the hand fuels
// it for good (its sound starts, the canister is used up, the cross over its hint icon goes
// away and its material turns bright green). Without the canister it shows its icon and
// cross, which fade out after the player leaves. The lever (ElectroEnd) reads the cross's
// enabled state to learn whether the generator runs.
#include "engine/core/component.h"
#include "engine/core/fields.h"
#include "engine/core/math.h"

namespace nw {

class AudioSource;
class GameObject;
class Image;
class Material;

class Generator : public Component {
  public:
    static constexpr Color kIdleColor{0.1215686f, 0.227451f, 0.1098039f, 1};  // dark green
    static constexpr Color kRunningColor{0.1f, 1, 0, 1};                      // bright green

    Image* GeneratorImage = nullptr;  // hint icon of the generator
    Image* Generatorcrest = nullptr;  // the cross over it; disabled for good once fuelled
    float alpha = 0;                  // current alpha of the two icons
    float alpha2 = 0;                 // authored, not read
    bool ghost = false;               // the icons fade out
    GameObject* Canistra = nullptr;   // the chapter-two canister item (podborCanistra2)
    Image* drop = nullptr;            // the carried item's drop button; hidden on fuelling
    AudioSource* sourse = nullptr;    // run time: the own source, the running generator
    Material* mat = nullptr;          // the generator's material; its colour shows the state

    static void describe(FieldTable<Generator>& t);

    void onCreate() override;
    void update() override;
    void onTriggerEnter(Collider& other) override;
    void onTriggerExit(Collider& other) override;

    // Fuelled: the cross is disabled (a scene built without a cross keeps its own record).
    bool running() const;

  private:
    bool fuelled_ = false;
    void setIcons(float a);
};

}  // namespace nw
