/*
 * Each frame it projects a followed object's level position onto the map plane.
 */
#include "game/flow/MapMarker.h"

#include "engine/core/game_object.h"

namespace nw {

void MapMarker::describe(FieldTable<MapMarker>& t) {
    t.field("follow", &MapMarker::follow).required();
    t.field("origin", &MapMarker::origin);
}

void MapMarker::update() {
    if (!follow) return;
    const vec3 p = follow->transform().position();
    const vec3 at = transform().localPosition();
    // With origin (10, 0, 1), an object at (12, 0, 5) lands at (2, 4).
    transform().setLocalPosition(vec3(p.x - origin.x, p.z - origin.z, at.z));
}

}  // namespace nw
