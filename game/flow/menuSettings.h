#pragma once
// The menu's settings panel: the view speed (the same stored value the pause's slider
// keeps), captions on or off and vsync on or off, each stored at once when changed. The
// menu's "Settings" button opens it, its back button closes it.
#include <string>

#include "engine/core/component.h"
#include "engine/core/fields.h"

namespace nw {

class GameObject;
class Slider;
class Text;
struct SettingsTexts;

class menuSettings : public Component {
  public:
    static constexpr const char* kCaptionsKey = "captions";  // int: 1 on, 0 off (default)
    static constexpr const char* kVsyncKey = "vsync";        // int: 1 on (default), 0 off

    GameObject* SettingsPanel = nullptr;  // the panel; authored inactive
    Slider* sliderSens = nullptr;         // the view-speed slider; its raw value is stored
    Text* number = nullptr;               // shows the view speed as the level shows it
    std::string Senss = "sens";           // stored-settings key of the view speed
    Text* captionsValue = nullptr;        // "On" / "Off" on the captions switch
    Text* vsyncValue = nullptr;           // "On" / "Off" on the vsync switch
    Text* title = nullptr;                // label: the panel's title (the menu's "Settings")
    Text* SpeedSens = nullptr;            // label: the view-speed caption
    Text* captionsLabel = nullptr;        // label: the captions switch
    Text* vsyncLabel = nullptr;           // label: the vsync switch
    Text* Back = nullptr;                 // label: the back button

    static void describe(FieldTable<menuSettings>& t);

    // Bound to the menu's buttons.
    void open();            // the menu's settings button
    void back();            // back, on the panel
    void switchCaptions();  // the captions switch
    void switchVsync();     // the vsync switch

    void onCreate() override;
    void update() override;

  private:
    void applyTexts(std::string_view setting, std::string_view speed, std::string_view back,
                    const SettingsTexts& t);
    void showSwitches();
    void switchKey(const char* key, int fallback);

    std::string_view on_ = "On", off_ = "Off";
    float shownNumber_ = -1;  // the value the number text shows, to skip rewriting it
};

}  // namespace nw
