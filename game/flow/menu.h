#pragma once
// The main menu: labels its buttons in the device's language, opens the chapter panel, asks
// before quitting, and starts a chapter through the loading screen, whose percent text steps
// through fixed values before the chapter scene is loaded.
#include "engine/core/component.h"
#include "engine/core/fields.h"

namespace nw {

class GameObject;
class Text;
struct MenuTexts;

class menu : public Component {
  public:
    static constexpr const char* kChapterOne = "test 2";
    static constexpr const char* kChapterTwo = "test 3";

    // --- Fields, in their documented order ---
    Text* startgame = nullptr;         // caption of the start button
    Text* setting = nullptr;           // caption of the settings button
    Text* Exit = nullptr;              // caption of the exit button
    Text* loading = nullptr;           // caption of the loading screen
    Text* numberload = nullptr;        // the loading screen's percent text
    GameObject* yes_no = nullptr;      // the exit confirmation panel
    Text* tochno = nullptr;            // the confirmation question
    Text* yest = nullptr;              // caption of the confirming button
    Text* not_ = nullptr;              // caption of the cancelling button (scene field "not")
    GameObject* StartLVL = nullptr;    // the chapter panel with the chapter buttons
    GameObject* loadscene1 = nullptr;  // the loading screen

    static void describe(FieldTable<menu>& t);

    // Bound to the menu's buttons.
    void StartPlay();  // start: opens the chapter panel
    void Back();       // back, on the chapter panel
    void play();       // chapter one
    void play2();      // chapter two
    void exit();       // exit: asks first
    void yes();        // yes, on the confirmation panel: quits
    void no();         // no, on the confirmation panel

    void onCreate() override;
    // "escape" goes back one step, as a panel's own back button (and a gamepad's B) does:
    // it closes the chapter panel, the settings panel or the exit question.
    void update() override;

  private:
    // Each tap of a chapter button runs its own copy (intended); the first to finish loads
    // the chapter, and the load ends the others.
    Sequence startload();
    Sequence startload2();
    Sequence fakeLoading(const char* scene);
    void applyTexts(const MenuTexts& t);
};

}  // namespace nw
