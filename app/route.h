#pragma once
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace nw {

// A walkthrough route: the steps the walkthrough player takes in one scene (see
// autoplay.h for what each step says).
struct Route {
    std::vector<nlohmann::json> steps;
    std::string lookArea;  // scene object id of the touch-look area; may be empty
};

// Reads a route document. Every step is checked here, so that playing it never meets a
// value of the wrong type; false with the step named in err.
bool parseRoute(std::string_view text, const std::string& source, Route& out, std::string& err);

// The route of a scene: index.json in dir maps scene names to route files. False with the
// reason in err when the folder, the scene's entry or its file is missing or unreadable.
bool readRoute(const std::filesystem::path& dir, const std::string& scene, Route& out,
               std::string& err);

}  // namespace nw
