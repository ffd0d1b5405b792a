#pragma once
#include "engine/core/math.h"

namespace nw {

// Something whose colour an animation can drive (a mesh renderer's material, a widget),
// without the animation knowing the renderer: the animator calls the first component on
// the animated object that implements this.
class ColorTarget {
  public:
    virtual ~ColorTarget() = default;
    virtual void setAnimatedColor(Color c) = 0;
};

}  // namespace nw
