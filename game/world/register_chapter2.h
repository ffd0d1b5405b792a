#pragma once
// Chapter two's goal (the generator and the lever) and its obstacles (the well, the mound).

namespace nw {
struct ComponentRegistry;
void registerChapterTwoComponents(ComponentRegistry& registry);
}  // namespace nw
