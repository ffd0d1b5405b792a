#pragma once
#include "engine/core/component.h"

namespace nw {

// The menu camera: turns its object about the world's vertical axis through the origin at
// 30 degrees per second of game time (standing still while the game is paused).
class CameraRotate : public Component {
  public:
    void update() override;
};

}  // namespace nw
