#pragma once
// Physics on Bullet: rigid bodies, colliders, triggers, ray casts and the character
// controller. installPhysics() registers the components with the scene files and adds the
// PhysicsSystem to the frame.
//
// Scene fields:
//   Rigidbody            mass, isKinematic, useGravity, detectCollisions,
//                        collisionDetection ("discrete" | "continuous"), drag, angularDrag
//   (every collider)     isTrigger, center, contactOffset
//   BoxCollider          size
//   SphereCollider       radius
//   CapsuleCollider      radius, height, direction (0 = X, 1 = Y, 2 = Z)
//   MeshCollider         mesh ("asset:mesh/NAME"), convex
//   CharacterController  height, radius, center, skinWidth, stepOffset, slopeLimit
// Scene settings: "physics": {"gravity": [0, -9.81, 0]}.
#include "engine/physics/character_controller.h"
#include "engine/physics/colliders.h"
#include "engine/physics/physics_system.h"
#include "engine/physics/rigidbody.h"

namespace nw {

void installPhysics(Engine& engine);

}  // namespace nw
