#pragma once
// Counts the scene's game time in whole seconds and minutes (a paused game holds it).
#include "engine/core/component.h"
#include "engine/core/fields.h"

namespace nw {

class timer : public Component {
  public:
    int second = 0;   // seconds since the last full minute
    int minutes = 0;  // whole minutes

    static void describe(FieldTable<timer>& t);

    void onCreate() override;
    void update() override;

  private:
    Sequence TimerGod();
};

}  // namespace nw
