#pragma once
// A screen shown when the scene starts (the rules screen): its button, Return, "e" or
// "escape" dismiss it; it goes on the frame after, for the rest of the scene. With
// `firstVisitOnly` (the menu's intro) it shows only the first time its scene loads in a
// run: a player coming back to the menu from a chapter goes straight to the menu.
#include "engine/core/component.h"
#include "engine/core/fields.h"

namespace nw {

class GameObject;

class startScreen : public Component {
  public:
    GameObject* startscreen = nullptr;  // the start screen
    float screenoff = 0;                // 1 once the screen is dismissed, 0 before
    bool firstVisitOnly = false;        // shown only on the scene's first load in a run

    static void describe(FieldTable<startScreen>& t);

    void skip();  // bound to the start screen's button

    void onCreate() override;
    void update() override;
};

}  // namespace nw
