#include "game/install.h"

#include "engine/core/engine.h"

namespace nw {

void installGame(Engine& engine) { (void)engine; }

}  // namespace nw
