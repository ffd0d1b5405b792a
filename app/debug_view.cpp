/*
 * Collects debug lines from physics and then navigation into one list and passes them singly to
 * the renderer; if either source is absent, the other is still drawn.
 */
#include "app/debug_view.h"

#include "engine/core/engine.h"
#include "engine/nav/navigation.h"
#include "engine/physics/physics.h"
#include "engine/render/render.h"

namespace nw {

void DebugViewSystem::lateUpdate(float) {
    auto* render = engine_.system<RenderSystem>();
    // Leaving before the collection spares both systems the work while the view is hidden.
    if (!render || !render->debugLinesShown()) return;
    lines_.clear();
    if (auto* physics = engine_.system<PhysicsSystem>()) physics->debugLines(lines_);
    if (auto* nav = engine_.system<NavigationSystem>()) nav->debugLines(lines_);
    for (const DebugLine& l : lines_) render->addDebugLine(l.from, l.to, l.color);
}

}  // namespace nw
