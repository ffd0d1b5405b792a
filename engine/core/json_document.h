#pragma once
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace nw {

// How deep a scene, prefab or settings document may nest: far more than any file of the
// game needs, and little enough that nothing that walks a document recursively (copies,
// comparisons, the loader) can run out of stack.
inline constexpr int kMaxJsonDepth = 64;

// Parses a scene or prefab document. False with the message in err when the text is not
// JSON, holds a number no double can hold, or nests deeper than kMaxJsonDepth; the message
// names the file, the line and column, and where the fault is: the object (by its "id"),
// the component (by its "type") and the field, or the path for anything else.
bool parseDocument(std::string_view text, const std::string& file, nlohmann::json& out,
                   std::string& err);

}  // namespace nw
