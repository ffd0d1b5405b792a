#pragma once
// The padlock opened by the door key (podborKey).
#include "game/world/Padlock.h"

namespace nw {

class zamok : public Padlock {
  public:
    static void describe(FieldTable<zamok>& t);

  protected:
    bool keyInHand() const override;
};

}  // namespace nw
