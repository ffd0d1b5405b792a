#pragma once
#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

namespace nw {

class Engine;
class Scene;

// Builds a scene from its JSON document. Every problem is reported with the file, the
// object, the component and the field; on failure the scene is left partly built and the
// caller throws it away.
//
// A document: {"settings": {...}, "objects": [OBJECT...]}. An object:
//   {"id": "door1", "name": "Door", "tag": "Untagged", "active": true, "parent": "#house",
//    "position": [x, y, z], "rotation": [pitch, yaw, roll], "scale": [x, y, z],
//    "components": [{"type": "BoxCollider", "size": [1, 2, 0.1]}, ...]}
// where a component entry may say "enabled": false to start switched off,
// or a prefab instance: {"id": "player", "prefab": "player", "position": [...],
//    "overrides": {"camera": {"Camera": {"fieldOfView": 70}}}}
// where the prefab's own ids become "player/camera" (its root takes the instance id) and
// references inside the prefab look in the prefab first.
bool buildScene(Engine& engine, Scene& scene, const nlohmann::json& doc, const std::string& file,
                std::string& err);

}  // namespace nw
