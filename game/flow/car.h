#pragma once
// The broken car, goal of chapter one, and the chapter end of both chapters. The component
// sits on the car's trigger volume: walking up shows the panel of three part icons and fits
// whatever part is in the hand; at three parts (or when the lever of chapter two sets
// `end` to 3) the progress is stored, the screen fades to black, the end camera shows the
// car starting and the end screen offers restart, the next chapter or the menu.
//
// A level author sets the panel images, the three items, PanelEnd, the end screen objects
// (DeathText with buttons bound to "#car:car.NextLvl", ".restart", ".Exit"; canvalsEnd),
// the loading screen (loadscene1, its Animator loadscene, the percent text numberload),
// player, cameraEnd and anim (the car's Animator, disabled in the scene).
#include <string>

#include "engine/core/component.h"
#include "engine/core/fields.h"

namespace nw {

class Animator;
class AudioClip;
class AudioSource;
class GameObject;
class Image;
class Text;

class car : public Component {
  public:
    static constexpr int kChapterDone = 3;          // the stored progress of a finished chapter
    static constexpr float kBlackHold = 2.0f;       // s from black to the fade back and engine
    static constexpr float kEndScreenDelay = 6.0f;  // s from black to the end screen

    Image* car1 = nullptr;  // part icons of the car panel
    Image* car2 = nullptr;
    Image* car3 = nullptr;
    Image* carCrest1 = nullptr;        // cross over the canister's icon
    Image* carCrest2 = nullptr;        // cross over the electrical part's icon
    Image* carCrest3 = nullptr;        // cross over the car key's icon
    float alpha = 0;                   // opacity of the six panel images
    float alpha2 = 0;                  // opacity of the black end panel
    bool ghost = false;                // the panel fades out after the player left
    AudioSource* repair = nullptr;     // own source (set on creation)
    GameObject* canistra = nullptr;    // fuel canister (podborCanistra)
    GameObject* electro = nullptr;     // electrical part (podborElectro)
    GameObject* carkey = nullptr;      // car key (podborAutokey)
    int end = 0;                       // parts fitted; 3 ends the chapter
    Image* PanelEnd = nullptr;         // full-screen black panel
    bool alphabool = false;            // PanelEnd fades in
    GameObject* canvalsEnd = nullptr;  // the end screen's canvas
    GameObject* player = nullptr;      // deactivated when the screen is black
    GameObject* cameraEnd = nullptr;   // activated when the screen is black
    bool minusAlpha = false;           // PanelEnd fades out
    Animator* anim = nullptr;          // the car's end animation, enabled to start it
    GameObject* DeathText = nullptr;   // the end screen: caption and buttons
    Text* numberload = nullptr;        // percent text of the loading screen
    AudioClip* carEngine = nullptr;    // engine start
    Animator* loadscene = nullptr;     // loading screen animation; bool "startanim"
    GameObject* loadscene1 = nullptr;  // the loading screen
    GameObject* panelEnd1 = nullptr;   // activated when the chapter ends
    GameObject* disable1 = nullptr;    // deactivated when the chapter ends
    GameObject* disable2 = nullptr;
    GameObject* disable3 = nullptr;
    GameObject* disable4 = nullptr;
    GameObject* disable5 = nullptr;
    GameObject* disable6 = nullptr;
    GameObject* disable7 = nullptr;
    GameObject* disable8 = nullptr;
    GameObject* disable9 = nullptr;
    GameObject* disable10 = nullptr;
    GameObject* disable11 = nullptr;
    GameObject* disable12 = nullptr;
    GameObject* disable13 = nullptr;
    GameObject* disable14 = nullptr;

    void restart();
    void NextLvl();
    void Exit();

    static void describe(FieldTable<car>& t);
    void onCreate() override;
    void update() override;
    void onTriggerEnter(Collider& other) override;
    void onTriggerExit(Collider& other) override;

  private:
    void setPanelAlpha();
    void setEndPanel();
    void chapterEnd();
    template <class Item>
    void fit(GameObject* item, Image* crest);
    void showLoading();
    Sequence startEnd();
    Sequence startEnd2();
    Sequence startload();
    Sequence startloadNext();
    Sequence loadSteps(std::string scene);
};

}  // namespace nw
