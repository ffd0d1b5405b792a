#pragma once
// The twin door that opens the other way, to its closed yaw - Gradus, held by a `zamok2`
// padlock. Nothing clears its `doskiOn`: a boarded openDoor2 stays boarded (intended).
// Place these so that the open yaw stays positive: the swing eases between Euler triples
// read back in 0..360.
#include "game/world/HingedDoor.h"

namespace nw {

class openDoor2 : public HingedDoor {
  public:
    openDoor2() : HingedDoor(-1.0f) {}
    static void describe(FieldTable<openDoor2>& t);

  protected:
    const bool* padlockOpen() const override;
};

}  // namespace nw
