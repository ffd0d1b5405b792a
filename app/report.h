#pragma once
#include <string>

#include <nlohmann/json.hpp>

namespace nw {

class Engine;

// The JSON report of a run (--report): the scene at the end and every scene loaded, frames,
// time, the player (position, stamina, crouched, items in hand), each threat's state and
// distance, the widgets seen at the end (shown, alpha above 0) and what their texts say, the
// log and the stored settings.
nlohmann::json makeReport(Engine& engine);
bool writeReport(Engine& engine, const std::string& path);

}  // namespace nw
