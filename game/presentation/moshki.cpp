/*
 * Spins the object by deltaTime * speed: 100 over 0.02 s gives 2 degrees.
 */
#include "game/presentation/moshki.h"

#include "engine/core/engine.h"
#include "engine/core/transform.h"

namespace nw {

void moshki::update() {
    transform().rotate({0, engine().time().deltaTime * speed, 0});
}

}  // namespace nw
