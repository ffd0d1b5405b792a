#pragma once
// The map view: the open-map button, "tab" or "m" show the map object and its camera; the
// close-map button or the next press hides them. Game time runs on while the map shows.
#include "engine/core/component.h"
#include "engine/core/fields.h"

namespace nw {

class GameObject;
class Image;

class Mapp : public Component {
  public:
    GameObject* map1 = nullptr;       // the map view; active while the map is open
    GameObject* cammap = nullptr;     // the map camera; active while the map is open
    Image* mapIcon1 = nullptr;        // the open-map button; shown while the map is closed
    Image* mapIcon2 = nullptr;        // the close-map button; shown while the map is open
    GameObject* mapobject = nullptr;  // authored, not used
    bool sitPC = false;               // the map is open, set and cleared one frame late

    static void describe(FieldTable<Mapp>& t);

    void mapOn();   // opens the map
    void mapOn2();  // closes the map

    void update() override;

  private:
    Sequence map_Cour();
    Sequence map_Cour2();
};

}  // namespace nw
