#pragma once
// In the menu: the chapter-two button shows only once a chapter has been completed; until
// then its locked stand-in shows in its place, so the panel says there is a second chapter.
#include "engine/core/component.h"
#include "engine/core/fields.h"

namespace nw {

class GameObject;

class EndLVL : public Component {
  public:
    int lvlInt = 1;                    // the stored progress, read on creation
    GameObject* lvl2 = nullptr;        // the chapter-two button
    GameObject* lvl2Locked = nullptr;  // shown instead of lvl2 while chapter two is locked

    static void describe(FieldTable<EndLVL>& t);
    void onCreate() override;
};

}  // namespace nw
