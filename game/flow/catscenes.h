#pragma once
// The opening cutscene of a chapter: for the first 17 s of game time the player does not
// exist yet and the letterbox bars show; then, in one frame, the cutscene set-up and the bars
// go, the player appears and the on-screen interface comes on.
#include "engine/core/component.h"
#include "engine/core/fields.h"

namespace nw {

class Canvas;
class GameObject;

class catscenes : public Component {
  public:
    static constexpr float kLength = 17.0f;  // seconds of game time

    GameObject* startPlay = nullptr;  // the cutscene's camera and props; off at the end
    GameObject* player = nullptr;     // the player, authored inactive; on at the end
    Canvas* interf = nullptr;         // the on-screen interface, authored disabled
    GameObject* poloski = nullptr;    // the letterbox bars; off at the end

    static void describe(FieldTable<catscenes>& t);

    void onCreate() override;

  private:
    Sequence StartScene();
};

}  // namespace nw
