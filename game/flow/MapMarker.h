#pragma once
// A marker on a small map (the phone's screen) that shows where something is in the level:
// every frame it stands at that thing's x and z, measured from the level point at the
// middle of the map, in its parent's plane (x right, the level's z up, one unit a metre);
// its own distance off the map's face stays as authored.
#include "engine/core/component.h"
#include "engine/core/fields.h"
#include "engine/core/math.h"

namespace nw {

class GameObject;

class MapMarker : public Component {
  public:
    GameObject* follow = nullptr;  // what it marks (the player)
    vec3 origin{0, 0, 0};          // the level point at the middle of the map

    static void describe(FieldTable<MapMarker>& t);

    void update() override;
};

}  // namespace nw
