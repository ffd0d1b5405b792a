#pragma once
// The controller of a level's screens: labels every widget of the level in the device's
// language, runs the loading overlay that covers the first seconds of the level, opens and
// closes the pause and settings panels (stopping and restarting game time), leaves for the
// menu, keeps and stores the view speed and hands it to the player, and answers "escape"
// (pause), "j" (screenshot) and "p" (the game's reset key: every stored setting is deleted).
#include <array>
#include <string>

#include "engine/core/component.h"
#include "engine/core/fields.h"

namespace nw {

class Animator;
class Canvas;
class FPScontroller;
class GameObject;
class Image;
class RectTransform;
class Slider;
class Text;
struct LevelTexts;

class pauseScript : public Component {
  public:
    static constexpr float kDefaultViewSpeed = 5.0f;
    static constexpr float kPointHeight = 180.0f;  // metres: the marker's height

    // --- Fields, in their documented order ---
    GameObject* PausePhone = nullptr;     // the pause panel
    GameObject* SettingsPhone = nullptr;  // the settings panel
    std::string language;                 // authored, not read
    Text* textPause = nullptr;            // label: pause panel title
    Text* continuePlay = nullptr;         // label: pause panel's continue button
    Text* settings = nullptr;             // label: pause panel's settings button
    Text* Exit = nullptr;                 // label: pause panel's exit button
    Text* SpeedSens = nullptr;            // label: settings panel's view-speed caption
    Text* Back = nullptr;                 // label: settings panel's back button
    Text* exitToZone = nullptr;           // label: the forbidden-zone notice
    Text* pizza = nullptr;                // label: the pizza hint; hidden while paused
    Text* hantzanyato = nullptr;          // label: the hands-busy hint
    Text* settings2 = nullptr;            // label: a second settings caption
    float sensNumber = 0;                 // run time: the view speed in use, at least 1
    Slider* sliderSens = nullptr;         // the view-speed slider; its raw value is stored
    Text* number = nullptr;               // shows the view speed as a number
    GameObject* player = nullptr;         // the player; its FPScontroller gets the view speed
    std::string Senss = "sens";           // stored-settings key of the view speed
    Image* ghostPause = nullptr;          // the on-screen pause button; hidden while paused
    GameObject* GhostJoistick = nullptr;  // the virtual joystick; off while paused
    GameObject* SitDown = nullptr;        // the stand-up button; off while paused
    GameObject* SitUp = nullptr;          // the crouch button; off while paused
    GameObject* sitOff = nullptr;         // the crouch-off image after a catch; off while paused
    Image* pricel = nullptr;              // the crosshair; hidden while paused
    Image* candy = nullptr;               // authored, not used
    Image* hearts = nullptr;              // authored, not used
    Image* hearts1 = nullptr;             // authored, not used
    Image* hearts2 = nullptr;             // authored, not used
    Text* numcandy = nullptr;             // authored, not used
    Image* speed = nullptr;               // the stamina bar; hidden while paused
    Image* speedBack = nullptr;           // the stamina bar's background; hidden while paused
    Text* handZan = nullptr;              // the hands-busy hint widget; hidden while paused
    Text* Death = nullptr;                // label: the death screen's message
    Text* Restart = nullptr;              // label: a restart button
    Text* Exit3 = nullptr;                // label: an end-screen exit button; hidden in pause
    Text* glava1 = nullptr;               // label: end of chapter one; hidden while paused
    Text* glava2 = nullptr;               // label: end of chapter two
    Text* ContinueEnd = nullptr;          // label: chapter-end continue; hidden while paused
    Text* RestardENd = nullptr;           // label: chapter-end restart button
    Text* loading1 = nullptr;             // made to refer to loading2's widget on creation
    Text* loading2 = nullptr;             // the loading caption widget
    Text* pravilo = nullptr;              // label: rules screen title
    Text* naidite = nullptr;              // label: the chapter-one goal
    Text* naidite2 = nullptr;             // label: the chapter-two goal
    Text* continue1 = nullptr;            // label: the rules screen's continue button
    Image* map1 = nullptr;                // the open-map button; shown again on continuing
    Image* map2 = nullptr;                // the close-map button; stays hidden on continuing
    Animator* mapoff = nullptr;           // authored, not used
    RectTransform* stick = nullptr;       // the joystick knob; recentred on continuing
    bool sitPC = false;                   // the pause is open, one frame late (see PauseOn)
    GameObject* Take = nullptr;           // the take buttons of the carried items: off while
    GameObject* Take1 = nullptr;          // paused, all back on when the pause closes (each
    GameObject* Take2 = nullptr;          // button's own image decides whether it shows)
    GameObject* Take3 = nullptr;
    GameObject* Take4 = nullptr;
    GameObject* Take5 = nullptr;
    GameObject* Drop = nullptr;  // the drop buttons, likewise
    GameObject* Drop1 = nullptr;
    GameObject* Drop2 = nullptr;
    GameObject* Drop3 = nullptr;
    GameObject* Drop4 = nullptr;
    GameObject* Drop5 = nullptr;
    GameObject* point = nullptr;           // a marker kept high above the player
    GameObject* Player = nullptr;          // authored, not used
    GameObject* map = nullptr;             // the map view; closed by the pause and left closed
    Text* loadNubmers = nullptr;           // the percent figure of the level-start overlay
    GameObject* OverlayLoading = nullptr;  // the level-start overlay; active at level start
    Animator* playerAnim = nullptr;        // disabled when the overlay closes
    // The canvases of the player's on-screen controls and of the caption lines: hidden while
    // the pause is open, so that nothing of the level but the pause panel stands over the
    // dimmed view, and shown again on continuing (only if the pause was what hid them).
    Canvas* interf = nullptr;
    Canvas* captionsCanvas = nullptr;

    static void describe(FieldTable<pauseScript>& t);

    // Bound to on-screen buttons.
    void PauseOn();    // the pause button
    void continues();  // continue, on the pause panel
    void Settings();   // settings, on the pause panel
    void back();       // back, on the settings panel
    void Exitin();     // exit, on the pause panel: to the menu

    void onCreate() override;
    void update() override;

    // Writes the view speed the way the number text shows it: the shortest text that reads
    // back as the same float, without trailing zeros ("5", "4.5", "3.25").
    static std::string formatNumber(float v);

  private:
    Sequence Fake_loading();
    Sequence esc_Cour();
    Sequence esc_Cour2();
    void applyTexts(const LevelTexts& t);
    void showNumber(float v);
    FPScontroller* controller() const;
    void takeScreenshot();
    void setItemButtonsActive(bool on);

    float shownNumber_ = -1;  // the value the number text shows, to skip rewriting it
    bool hidInterf_ = false, hidCaptions_ = false;  // the pause hid these canvases
};

}  // namespace nw
