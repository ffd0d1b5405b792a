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
//
// "overrides" maps a prefab object's id ("" or the prefab's root id for the root) to:
//   - component types with the fields to set on that object's component of the type
//     (read in the instance's scope, after the prefab's own fields; "enabled": false
//     switches it off, as on a component entry);
//   - "active": true or false, the object's own active flag in place of the prefab's (the
//     instance's own "active" still decides for the root);
//   - "replace": {"openDoor": "openDoor2"}, components of the prefab object made as another
//     type: the prefab's fields for it are read into the new type (each must exist there),
//     references inside the prefab that name "#pivot:openDoor" name the new component, and
//     the instance's field overrides name it by its new type.
// Every key must land: an unknown object id, a component the object does not have, a
// "replace" of a type the prefab object was not given or into an unknown type, and an
// "active" that is not true or false all fail the load naming the file the instance is
// written in, the object and the field.
bool buildScene(Engine& engine, Scene& scene, const nlohmann::json& doc, const std::string& file,
                std::string& err);

}  // namespace nw
