#pragma once
// Which screen a canvas is, and so what it draws above and below. Every canvas of the game
// names its layer (a ScreenLayer beside its Canvas) instead of a sort order of its own: the
// enumeration below is the one place where the order of the screens is decided, each value
// the canvas sort order of its layer (higher draws on top and takes taps first). Within a
// canvas, widgets draw in hierarchy order (engine/ui/ui.h).
#include "engine/core/component.h"
#include "engine/core/fields.h"

namespace nw {

enum class Layer {
    Menu = 0,       // the main menu: buttons, chapter panel, settings, intro, loading screen
    Controls = 10,  // the player's on-screen controls: joystick, look area, run, crouch, take
                    // and drop, door buttons, car panel, crosshair, stamina, busy hint
    Captions = 15,  // captions of the sounds that matter, kept clear of the controls
    Screens = 20,   // the level's screens: pause button, hints, black end panel, death
                    // screen, end screen, rules screen
    Loading = 30,   // the loading overlays (level start, restart, next chapter): they cover
                    // every button of the level
    Pause = 40,     // the pause and settings panels: "escape" during a loading overlay opens a
                    // pause the player sees, while the overlay's count waits in game time
};

}  // namespace nw

NW_ENUM_FIELD(nw::Layer, {{"menu", nw::Layer::Menu},
                          {"controls", nw::Layer::Controls},
                          {"captions", nw::Layer::Captions},
                          {"screens", nw::Layer::Screens},
                          {"loading", nw::Layer::Loading},
                          {"pause", nw::Layer::Pause}});

namespace nw {

// Sits beside a Canvas and gives it its layer's sort order when it comes alive.
class ScreenLayer : public Component {
  public:
    Layer layer = Layer::Screens;

    static void describe(FieldTable<ScreenLayer>& t);
    void onEnable() override;
};

}  // namespace nw
