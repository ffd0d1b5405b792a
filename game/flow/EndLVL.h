#pragma once
// In the menu: the chapter-two button shows only once a chapter has been completed.
#include "engine/core/component.h"
#include "engine/core/fields.h"

namespace nw {

class GameObject;

class EndLVL : public Component {
  public:
    int lvlInt = 1;              // the stored progress, read on creation
    GameObject* lvl2 = nullptr;  // the chapter-two button

    static void describe(FieldTable<EndLVL>& t);
    void onCreate() override;
};

}  // namespace nw
