#pragma once
// Sits on a full-screen screen that ends play (the death screen): while it shows, the
// player's on-screen controls and the pause button are put away, so that nothing under the
// screen looks as if it could still be used. What it put away comes back if the screen goes
// while the scene runs on.
#include "engine/core/component.h"
#include "engine/core/fields.h"

namespace nw {

class Canvas;
class GameObject;

class ControlsCover : public Component {
  public:
    Canvas* controls = nullptr;         // the player's controls canvas
    GameObject* pauseButton = nullptr;  // the on-screen pause button's object

    static void describe(FieldTable<ControlsCover>& t);

    void onEnable() override;
    void onDisable() override;

  private:
    bool hidControls_ = false, hidPause_ = false;  // what this screen put away
};

}  // namespace nw
