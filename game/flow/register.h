#pragma once

namespace nw {
struct ComponentRegistry;
void registerFlowComponents(ComponentRegistry& registry);
}  // namespace nw

namespace nw {
// The car and the chapter end (car.cpp, EndLVL.cpp) register here.
void registerChapterEndComponents(ComponentRegistry& registry);
}  // namespace nw
