#pragma once

namespace nw {

struct ComponentRegistry;

// ResolutionScaler, CameraRotate, moshki.
void registerPresentationComponents(ComponentRegistry& registry);

}  // namespace nw
