/*
 * Scaling by deltaTime keeps the orbit independent of frame rate: 0.02 s turns 0.6 degrees.
 */
#include "game/presentation/CameraRotate.h"

#include "engine/core/engine.h"
#include "engine/core/transform.h"

namespace nw {

void CameraRotate::update() {
    transform().rotateAround({0, 0, 0}, {0, 1, 0}, engine().time().deltaTime * 30);
}

}  // namespace nw
