#pragma once
// A zone at the edge of the playable area: while the player's body is inside, the
// out-of-bounds notice shows at full opacity; after the body leaves it fades out in 1 s.
#include "engine/core/component.h"
#include "engine/core/fields.h"

namespace nw {

class Text;

class exitToZone : public Component {
  public:
    Text* exitText = nullptr;  // the out-of-bounds notice (labelled by the level's pauseScript)
    float a = 0;               // the notice's alpha; a fade's last value may lie below 0

    static void describe(FieldTable<exitToZone>& t);

    void onTriggerEnter(Collider& other) override;
    void onTriggerExit(Collider& other) override;

  private:
    Sequence GhostText();
    void paint();
};

}  // namespace nw
