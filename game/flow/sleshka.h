#pragma once
// A figure of the opening cutscene that keeps turning, about the vertical only, toward
// targetBus during the first 17 s of game time and toward target after.
#include "engine/core/component.h"
#include "engine/core/fields.h"

namespace nw {

class GameObject;

class sleshka : public Component {
  public:
    static constexpr float kOpening = 17.0f;  // seconds; the same as the cutscene's length

    GameObject* target = nullptr;     // faced after the opening
    GameObject* targetBus = nullptr;  // faced during the opening
    bool busscene = false;            // false during the first 17 s, then true

    static void describe(FieldTable<sleshka>& t);

    void onCreate() override;
    void update() override;

  private:
    Sequence StartScene();
};

}  // namespace nw
