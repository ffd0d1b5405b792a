#pragma once
// The padlock opened by the chapter-two key (podborKey2).
#include "game/world/Padlock.h"

namespace nw {

class zamok2 : public Padlock {
  public:
    static void describe(FieldTable<zamok2>& t);

  protected:
    bool keyInHand() const override;
};

}  // namespace nw
