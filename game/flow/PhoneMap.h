#pragma once
// The phone that shows the map: its show and hide buttons raise and lower it through the
// animation boolean "MapBool", and tell the player controller (mapActiv 1 raised, 2 lowered).
#include "engine/core/component.h"
#include "engine/core/fields.h"

namespace nw {

class Animator;
class GameObject;
class Image;

class PhoneMap : public Component {
  public:
    Animator* MapAnim = nullptr;   // the phone's controller; "MapBool" raises (true) it
    Image* thisMapOn = nullptr;    // the show-phone button; shown while the phone is lowered
    Image* MapOffing = nullptr;    // the hide-phone button; shown while the phone is raised
    GameObject* player = nullptr;  // the player; its FPScontroller gets mapActiv

    static void describe(FieldTable<PhoneMap>& t);

    void MapOn();   // raises the phone
    void MapOff();  // lowers the phone

  private:
    void setPlayerMap(float state);
};

}  // namespace nw
