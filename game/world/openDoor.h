#pragma once
// A hinged door that opens to its closed yaw + Gradus. Held by a `zamok` padlock; the
// boards of Doski clear its `doskiOn`.
#include "game/world/HingedDoor.h"

namespace nw {

class openDoor : public HingedDoor {
  public:
    openDoor() : HingedDoor(+1.0f) {}
    static void describe(FieldTable<openDoor>& t);

  protected:
    const bool* padlockOpen() const override;
};

}  // namespace nw
