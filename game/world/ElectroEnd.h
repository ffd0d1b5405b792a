#pragma once
// The lever of chapter two. Walking up shows its hint icon, with a cross while the generator
// has no fuel; once the generator runs, the on-screen lever button shows instead. Pressing
// it throws the lever, ends the chapter through the car's chapter-end controller (`end` =
// 3) and two seconds later starts the car's engine and lowers the bridge.
#include "engine/core/component.h"
#include "engine/core/fields.h"

namespace nw {

class Animator;
class AudioSource;
class GameObject;
class Image;

class ElectroEnd : public Component {
  public:
    static constexpr float kBridgeDelay = 2.0f;  // seconds from the press to car and bridge
    static constexpr int kChapterEnd = 3;        // the car's `end` that ends the chapter

    GameObject* generator = nullptr;  // the generator, carrying Generator
    Image* ElectroImage = nullptr;    // hint icon of the lever
    Image* Electrocrest = nullptr;    // the cross over it, while the generator has no fuel
    float alpha = 0;                  // current alpha of the two icons
    float alpha2 = 0;                 // authored, not read
    bool ghost = false;               // the icons fade out
    Image* enableElectro = nullptr;   // the on-screen lever button (handler EnableRichag)
    AudioSource* sourse = nullptr;    // run time: the own source, the lever's sound
    Animator* richag = nullptr;       // the lever; receives "electroTrigger"
    Animator* Most = nullptr;         // the bridge; receives "MostTrigger"
    AudioSource* carSound = nullptr;  // the car's engine sound
    Animator* CarAnim = nullptr;      // the car; receives "startCarTrigger"
    GameObject* car = nullptr;        // carries the chapter-end controller `car`

    void EnableRichag();

    static void describe(FieldTable<ElectroEnd>& t);

    void onCreate() override;
    void update() override;
    void onTriggerEnter(Collider& other) override;
    void onTriggerExit(Collider& other) override;

  private:
    Sequence startEnd();
    void setIcons(float a);
};

}  // namespace nw
